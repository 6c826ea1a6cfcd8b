#include "archive/u_Stream.h"
