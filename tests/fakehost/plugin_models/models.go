// Package plugin_models holds the host CLI's replies for the current org and
// space: structs with an embedded OrganizationFields / SpaceFields, plus
// fields a plugin does not read (a nested quota struct among them).
package plugin_models

type QuotaFields struct {
	Guid                    string
	Name                    string
	MemoryLimit             int64
	InstanceMemoryLimit     int64
	RoutesLimit             int
	ServicesLimit           int
	NonBasicServicesAllowed bool
}

type OrganizationFields struct {
	Guid            string
	Name            string
	QuotaDefinition QuotaFields
}

type Organization struct {
	OrganizationFields
}

type SpaceFields struct {
	Guid     string
	Name     string
	AllowSSH bool
}

type Space struct {
	SpaceFields
}
