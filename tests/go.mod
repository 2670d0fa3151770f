module kovotests

go 1.19
