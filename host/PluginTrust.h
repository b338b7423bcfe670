#pragma once
// Whether a plug-in could have been put in place by another user: a library
// runs with the rights of whoever starts the host, so it is loaded only when
// nobody but that user and root can change it, its folder or a folder above.
#include <QString>

#include <sys/stat.h>

// Throws Exception naming the library (aShownName) and the folder another user
// can change or owns. aCanonicalFile is the library's path without symbolic
// links, aFile what fstat said of the open library.
void CheckPluginTrust(const QString& aCanonicalFile, const struct stat& aFile, const QString& aShownName);
