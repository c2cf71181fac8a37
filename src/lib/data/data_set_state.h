// The states of a record set.
#pragma once

// What each operation of TSQLQuery does in each state: the next state, then
// its effect. "settle" is CheckBrowseMode; moves (First, Prior, Next, Last),
// Insert and ApplyUpdates settle first. "error" raises EDatabaseError and
// changes nothing; "-" does nothing. A cell without a "|" on its right spans
// the next column too.
//
//          | dsInactive          | dsBrowse                | dsEdit             | dsInsert
// ---------+---------------------+-------------------------+--------------------+-----------------
// Open     | dsBrowse: run the   | -                       | -                  | -
//          | select, read a      |                         |                    |
//          | packet (on failure: |                         |                    |
//          | stays dsInactive)   |                         |                    |
// Edit     | error               | dsEdit: copy the        | -                  | -
//          |                     | current row; with no    |                    |
//          |                     | row, dsInsert: append   |                    |
//          |                     | an empty row            |                    |
// Insert   | error               | dsInsert: an empty row  | settle, then as in dsBrowse
//          |                     | before the current one  |                    |
// Post     | error               | -                       | dsBrowse: store the copy and log the
//          |                     |                         | row once (a modify or an insert)
// Cancel   | -                   | -                       | dsBrowse: drop the | dsBrowse: remove
//          |                     |                         | copy               | the new row
// settle   | error               | -                       | Post when Modified(), else Cancel
// Delete   | error               | dsBrowse: take the row  | Cancel, then as in | Cancel
//          |                     | out, log its deletion   | dsBrowse           |
//          |                     | (error without a row)   |                    |
// Close    | -                   | dsInactive: drop the copy, the rows, the change log, and
//          |                     | finalize the statements
//
// Edit, Insert and Delete raise "Dataset is read-only." on a select they
// cannot write back. Modified() is cleared by Open, Close and a new row only.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
