// Resource ids of the document converter.
#pragma once

#define IDS_NAME 0
#define IDS_HELPFILE 3
