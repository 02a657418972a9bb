// Array of MObjects (defined beside MObject); included under the host's header name.
#pragma once

#include <maya/MObject.h>
