#pragma once
// Resource ids of the halftone module.
#define IDS_NAME 18
