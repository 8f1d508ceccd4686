#include "low/low.h"
#include "public.h"
