// A library in the OLE library's place that has none of its functions.
extern "C" int olenone_present() { return 1; }
