// Must not compile in a logic library: Qt Widgets is not linked.
#include <QWidget>
