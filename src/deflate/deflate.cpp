// placeholder until the driver lands
#include "deflate/deflate.h"
