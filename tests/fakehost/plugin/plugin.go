// Package plugin holds the host CLI's plugin metadata types, with the names
// and field order the host uses (gob matches fields by name; the package
// name shows in the wire name of unnamed types such as []plugin.Command).
package plugin

type VersionType struct {
	Major int
	Minor int
	Build int
}

type Usage struct {
	Usage   string
	Options map[string]string
}

type Command struct {
	Name         string
	Alias        string
	HelpText     string
	UsageDetails Usage
}

type PluginMetadata struct {
	Name           string
	Version        VersionType
	LibraryVersion VersionType
	MinCliVersion  VersionType
	Commands       []Command
}
