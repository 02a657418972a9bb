// The host's command machinery in one include: the registry of command names, the undo queue, and the
// engine that runs host command language text statement by statement.
#pragma once

#include <host/commands/CommandEngine.h>
#include <host/commands/CommandRegistry.h>
#include <host/commands/UndoQueue.h>
