module kovoscripts/gotestselect

go 1.19

require kovotests v0.0.0

// The rule for Wine's own lines lives with the suites that run under Wine.
replace kovotests => ../../tests
