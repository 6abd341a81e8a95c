// Resource ids of the page preview module.
#pragma once

#define IDS_NAME 0
#define IDS_HELPFILE 3
#define IDS_TITLE 4

// Extended functions: 1 shows the preview; 2 answers the number of pages rendered since the module
// started (for the tests, which tell a kept image from a new one by it).
#define PRE_XF_SHOW 1
#define PRE_XF_RENDERS 2
