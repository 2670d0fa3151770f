# Sourced by the release checks (scripts/release-check.sh, scripts/arm64-check.sh).
#
# root_wrapper FILE BINARY [--emulator PROGRAM] [NAME=VALUE ...]: writes FILE,
# a program that the end-to-end harness starts in place of the plugin. Each
# run gets a fresh root directory, removed afterwards, that holds only BINARY
# as /kovo, /etc/hosts naming localhost and the authority that SSL_CERT_FILE
# names (as /ca.pem); chroot starts /kovo there, through PROGRAM (a static
# emulator, copied in under its own name) when one is given. The run's
# environment, or a NAME=VALUE given here, adds to the root:
#   KOVO_ROOT_NSS   non-empty: an nsswitch.conf that names NSS modules
#                   (mdns4_minimal, resolve, myhostname, sss) before dns
#   KOVO_ROOT_ETC   a folder whose files are copied into /etc
#   KOVO_TRACE_DIR  a folder where strace writes the run's trace, run.PID
root_wrapper() {
  local file=$1 binary=$2
  shift 2
  local emulator="" settings=""
  while [ $# -gt 0 ]; do
    case $1 in
      --emulator) emulator=$2; shift 2 ;;
      *) settings+="$1"$'\n'; shift ;;
    esac
  done
  local start=/kovo copy=""
  if [ -n "$emulator" ]; then
    start="/$(basename "$emulator") -L / /kovo"
    copy="cp \"$emulator\" \"\$root/$(basename "$emulator")\""
  fi
  cat >"$file" <<WRAPPER
#!/bin/sh
$settings
root=\$(mktemp -d)
trap 'rm -rf "\$root"' EXIT
mkdir "\$root/etc"
$copy
cp "$binary" "\$root/kovo"
printf '127.0.0.1 localhost\n::1 localhost\n' >"\$root/etc/hosts"
if [ -n "\${KOVO_ROOT_NSS:-}" ]; then
  printf 'hosts: files mdns4_minimal [NOTFOUND=return] resolve [!UNAVAIL=return] myhostname sss dns\n' \\
    >"\$root/etc/nsswitch.conf"
fi
if [ -n "\${KOVO_ROOT_ETC:-}" ]; then
  cp "\$KOVO_ROOT_ETC"/* "\$root/etc/"
fi
if [ -n "\${SSL_CERT_FILE:-}" ]; then
  cp "\$SSL_CERT_FILE" "\$root/ca.pem"
  SSL_CERT_FILE=/ca.pem
  export SSL_CERT_FILE
fi
if [ -n "\${KOVO_TRACE_DIR:-}" ]; then
  strace -f -qq -o "\$KOVO_TRACE_DIR/run.\$\$" -e trace=execve,open,openat \\
    chroot "\$root" $start "\$@"
else
  chroot "\$root" $start "\$@"
fi
WRAPPER
  chmod +x "$file"
}
