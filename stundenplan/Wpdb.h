#pragma once
// The abbreviation index of a plan context (PlanContext.h): lookups by global
// index and name, alphabetical stepping, and rebuilding after an open. The
// functions that read names take the context they read; the kind of an index
// and its range are fixed by the file format and need none.
#include "PlanContext.h"
#include "uPlandatei.h"

#include <array>

TKueart KueArtOf(int i);
bool IsRealKuerzel(TKueart k, int i);
bool InIndexRange(int i);
bool IsMarkerIndex(int i);

bool IsFreeKuerzel(const TPlanContext& ctx, int i);
bool IsBlockKuerzel(const TPlanContext& ctx, int i);
bool IsFreeOrBlockKuerzel(const TPlanContext& ctx, int i);
int NextKuerzel(const TPlanContext& ctx, int i);
int PrevKuerzel(const TPlanContext& ctx, int i);
int FirstKuerzel(const TPlanContext& ctx, TKueart k);
int LastKuerzel(const TPlanContext& ctx, TKueart k);
QString KuerzelName(const TPlanContext& ctx, int i);
QString QuotedKuerzelName(const TPlanContext& ctx, int i);
int FindKuerzel(const TPlanContext& ctx, TKueart k, const QString& s);
TKueart KueArtOfName(const TPlanContext& ctx, const QString& s);
bool KuerzelExists(const TPlanContext& ctx, TKueart k, const QString& s);

// Reads every abbreviation of the context's plan file and sorts each kind.
void LoadAllKuerzel(TPlanContext& ctx);

// The load routine (check, read, tidy) and the new-record routine of kind k.
void LoadKuerzelData(const TPlanContext& ctx, TKueart k, uint8_t* Data, int i);
void NewKuerzelData(const TPlanContext& ctx, TKueart k, uint8_t* Data, int i);
