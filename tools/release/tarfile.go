package main

import (
	"archive/tar"
	"bytes"
	"fmt"
	"io"
	"os"
	"path"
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

// tarMember: the contents and mode of the member at the absolute path file,
// symbolic links inside the archive followed.
func tarMember(data []byte, file string) ([]byte, os.FileMode, error) {
	for hops := 0; hops < 8; hops++ {
		r := tar.NewReader(bytes.NewReader(data))
		link := ""
		for link == "" {
			h, err := r.Next()
			if err == io.EOF {
				return nil, 0, fmt.Errorf("the package holds no %s", file)
			}
			if err != nil {
				return nil, 0, err
			}
			if "/"+strings.TrimPrefix(strings.TrimPrefix(h.Name, "."), "/") != file {
				continue
			}
			switch h.Typeflag {
			case tar.TypeReg:
				body, err := io.ReadAll(r)
				return body, os.FileMode(h.Mode).Perm(), err
			case tar.TypeSymlink:
				link = h.Linkname
			default:
				return nil, 0, fmt.Errorf("%s is not a file in the package", file)
			}
		}
		if !path.IsAbs(link) {
			link = path.Join(path.Dir(file), link)
		}
		file = path.Clean(link)
	}
	return nil, 0, fmt.Errorf("%s: too many links", file)
}
