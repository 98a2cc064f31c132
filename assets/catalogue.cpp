#include "assets/catalogue.h"
// Filled in with the embedded assets.
