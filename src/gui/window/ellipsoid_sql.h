// The window's own SQL texts.
#pragma once

inline constexpr const char* kSelectEllipsoids = "SELECT * FROM ELLIPSOIDS";
inline constexpr const char* kInsertEllipsoid =
    "INSERT INTO ELLIPSOIDS (NAME,CODE,A,B,INV_F) VALUES (:NAME,:CODE,:A,:B,:INV_F)";
inline constexpr const char* kUpdateEllipsoid =
    "UPDATE ELLIPSOIDS SET NAME=:NAME,A=:A,B=:B,INV_F=:INV_F WHERE CODE=:CODE";
inline constexpr const char* kDeleteEllipsoid = "DELETE FROM ELLIPSOIDS WHERE CODE = :CODE";
// The rows the update and delete act on: the same comparison of CODE. Each
// number comes with its storage class and its SQL literal, as the record set
// turns a text in a DOUBLE column into a number.
inline constexpr const char* kSelectRowsWithCode =
    "SELECT NAME, A, INV_F, typeof(A), typeof(INV_F), quote(A), quote(INV_F) FROM ELLIPSOIDS "
    "WHERE CODE = :CODE";
inline constexpr const char* kCountRowsWithCode =
    "SELECT COUNT(*) FROM ELLIPSOIDS WHERE CODE = :CODE";
// Takes the write lock for the transaction and changes nothing: an update
// takes the lock before it looks for rows, and this one finds none.
inline constexpr const char* kTakeWriteLock = "UPDATE ELLIPSOIDS SET NAME = NAME WHERE 0";
