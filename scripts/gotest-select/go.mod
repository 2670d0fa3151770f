module kovoscripts/gotestselect

go 1.19
