module kovotools/docscheck

go 1.19
