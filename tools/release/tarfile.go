package main

import (
	"archive/tar"
	"bytes"
	"fmt"
	"io"
	"os"
	"strings"
)

// tarNames lists the members of a tar archive as absolute paths, folders
// with a trailing slash (as dpkg-deb -c shows them).
func tarNames(data []byte) (string, error) {
	r := tar.NewReader(bytes.NewReader(data))
	var b strings.Builder
	for {
		h, err := r.Next()
		if err == io.EOF {
			return b.String(), nil
		}
		if err != nil {
			return "", err
		}
		name := "/" + strings.TrimPrefix(strings.TrimPrefix(h.Name, "."), "/")
		if h.Typeflag == tar.TypeDir && !strings.HasSuffix(name, "/") {
			name += "/"
		}
		b.WriteString(name + "\n")
	}
}

// tarMember: the contents and mode of the member at the absolute path file.
func tarMember(data []byte, file string) ([]byte, os.FileMode, error) {
	r := tar.NewReader(bytes.NewReader(data))
	for {
		h, err := r.Next()
		if err == io.EOF {
			return nil, 0, fmt.Errorf("the package holds no %s", file)
		}
		if err != nil {
			return nil, 0, err
		}
		if "/"+strings.TrimPrefix(strings.TrimPrefix(h.Name, "."), "/") == file && h.Typeflag == tar.TypeReg {
			body, err := io.ReadAll(r)
			return body, os.FileMode(h.Mode).Perm(), err
		}
	}
}
