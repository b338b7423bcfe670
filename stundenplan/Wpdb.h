#pragma once
// The abbreviation index of the active plan context (PlanContext.h): lookups
// by global index and name, alphabetical stepping, and rebuilding after an open.
#include "PlanContext.h"
#include "uPlandatei.h"

#include <array>

TKueart KueArtOf(int i);
bool IsFreeKuerzel(int i);
bool IsBlockKuerzel(int i);
bool IsRealKuerzel(TKueart k, int i);
bool InIndexRange(int i);
int NextKuerzel(int i);
int PrevKuerzel(int i);
int FirstKuerzel(TKueart k);
int LastKuerzel(TKueart k);
bool IsFreeOrBlockKuerzel(int i);
bool IsMarkerIndex(int i);
QString KuerzelName(int i);
QString QuotedKuerzelName(int i);
int FindKuerzel(TKueart k, const QString& s);
TKueart KueArtOfName(const QString& s);
bool KuerzelExists(TKueart k, const QString& s);

// Reads every abbreviation of the current plan file and sorts each kind.
void LoadAllKuerzel();

// The load routine (check, read, tidy) and the new-record routine of kind k.
void LoadKuerzelData(TKueart k, uint8_t* Data, int i);
void NewKuerzelData(TKueart k, uint8_t* Data, int i);
