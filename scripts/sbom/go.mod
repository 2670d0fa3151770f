module kovoscripts/sbom

go 1.19
