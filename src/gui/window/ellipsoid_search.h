// Finding an ellipsoid among the rows of the browse record set.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "lib/data/row_cache.h"

class TSQLQuery;
class TSQLTransaction;
class TSQLite3Connection;

// The first row whose CODE equals `text` (ASCII letters in any case), else the
// first whose NAME contains it (case ignored, in any script); nullptr when
// none does or `text` is empty. Rows are read on, a packet at a time, only as
// far as needed: a code match stops the reading, a name match needs every
// row. Nothing settles or moves. Throws what reading a row throws.
const TRow* FindEllipsoid(TSQLQuery& records, const QString& text);

// The codes and names of the rows read so far, each once, in row order.
QStringList CodesAndNamesRead(TSQLQuery& records);

// The names of the rows whose CODE, blanks around it dropped, is one of
// `codes` (digits, as EPSG's are), by code; the first row's found for a code
// that repeats. One select on the connection and transaction, which finds
// them through an index on CODE when the table has one: the table is not
// read into memory, whatever its size. Throws what reading throws.
std::map<std::string, std::string> NamesOfCodes(TSQLite3Connection& connection,
                                                TSQLTransaction& transaction,
                                                const std::vector<std::string>& codes);
