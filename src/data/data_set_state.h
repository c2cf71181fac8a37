// The states of a record set.
#pragma once

// What each operation of TSQLQuery does in each state: the next state, then
// its effect. "settle" is CheckBrowseMode; moves (First, Prior, Next, Last),
// Insert, Delete and ApplyUpdates settle first. "error" raises EDatabaseError
// and changes nothing; "-" does nothing.
//
//            | dsInactive        | dsBrowse               | dsEdit           | dsInsert
// -----------+-------------------+------------------------+------------------+------------------
// Open       | dsBrowse: run the | -                      | -                | -
//            | select, read a    |                        |                  |
//            | packet of rows    |                        |                  |
// Edit       | error             | dsEdit: copy the       | -                | -
//            |                   | current row; with no   |                  |
//            |                   | row, dsInsert: append  |                  |
//            |                   | an empty row           |                  |
// Insert     | error             | dsInsert: an empty row | settle, then as dsBrowse
//            |                   | before the current one |                  |
// Post       | error             | -                      | dsBrowse: store the copy, log
//            |                   |                        | the row once (modify | insert)
// Cancel     | -                 | -                      | dsBrowse: drop   | dsBrowse: remove
//            |                   |                        | the copy         | the new row
// settle     | error             | -                      | Post when Modified(), else Cancel
// Close      | -                 | dsInactive: drop the copy, the rows, the change log and
//            |                   | the statements
//
// Edit, Insert and Delete raise "Dataset is read-only." on a select they
// cannot write back. Modified() is cleared by Open, Close and a new row only.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
