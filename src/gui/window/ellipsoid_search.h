// Finding an ellipsoid among the rows of the browse record set.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <string>

#include "lib/data/row_cache.h"

class TSQLQuery;

// The first row whose CODE equals `text` (ASCII letters in any case), else the
// first whose NAME contains it (case ignored, in any script); nullptr when
// none does or `text` is empty. Rows are read on, a packet at a time, only as
// far as needed: a code match stops the reading, a name match needs every
// row. Nothing settles or moves. Throws what reading a row throws.
const TRow* FindEllipsoid(TSQLQuery& records, const QString& text);

// The codes and names of the rows read so far, each once, in row order.
QStringList CodesAndNamesRead(TSQLQuery& records);

// Every row's name by its code, blanks around the code dropped; the first
// row's for a code that repeats. Reads every row, a packet at a time. Throws
// what reading a row throws.
std::map<std::string, std::string> NamesByCode(TSQLQuery& records);
