module kovotools/release

go 1.19
