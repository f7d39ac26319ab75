# The Linux backend's parsers of outside input: kernel uevents and report descriptors.
tavik_add_fuzzer(uevent tavik_linux_platform)
tavik_add_fuzzer(report_descriptor tavik_linux_platform)
