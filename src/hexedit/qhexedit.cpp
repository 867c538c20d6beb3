#include "qhexedit.h"
