// Must not compile in a logic library: the qualified form bypasses the include path.
#include <QtWidgets/QWidget>
