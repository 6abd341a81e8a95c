#pragma once
// Resource ids of the font loader.
#define IDS_NAME 1
