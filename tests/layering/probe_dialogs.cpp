// Must not compile in a logic library: the Dialogs service belongs to the windows.
#include "Dialogs.h"
