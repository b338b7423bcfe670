#pragma once
// `veltra conference phrases`: a school's phrase table written as the phrase
// editor exports it (phrase file or ";"-separated table).
#include <QString>
#include <cstdio>

QString PhrasesCommandUsage();
// argv[0] = "conference", argv[1] = "phrases".
int RunPhrasesCommand(int argc, char** argv, std::FILE* out, std::FILE* err);
