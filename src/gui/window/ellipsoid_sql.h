// The window's own SQL texts.
#pragma once

inline constexpr const char* kSelectEllipsoids = "SELECT * FROM ELLIPSOIDS";
inline constexpr const char* kInsertEllipsoid =
    "INSERT INTO ELLIPSOIDS (NAME,CODE,A,B,INV_F) VALUES (:NAME,:CODE,:A,:B,:INV_F)";
inline constexpr const char* kUpdateEllipsoid =
    "UPDATE ELLIPSOIDS SET NAME=:NAME,A=:A,B=:B,INV_F=:INV_F WHERE CODE=:CODE";
inline constexpr const char* kDeleteEllipsoid = "DELETE FROM ELLIPSOIDS WHERE CODE = :CODE";
