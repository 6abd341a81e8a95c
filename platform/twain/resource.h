// Resource ids of the source manager: the source chooser and a source's own window.
#define IDD_SELECT 1
#define IDC_SOURCES 100
#define IDD_SOURCE 2
#define IDC_DEVICE 100
