// The tag that ties a safety copy to its database: the first 32 hex digits
// of the SHA-256 of the resolved path's bytes. The expected digits come from
// `printf %s PATH | sha256sum`, not from this code: copies named before a
// change of the digest, of the digits taken or of the bytes hashed would no
// longer be found as their database's. The paths are under a directory that
// does not exist, so they resolve to themselves.
#include <gtest/gtest.h>

#include "lib/safety_copies/copy_names.h"

TEST(CopyTag, IsTheFirst32HexDigitsOfTheResolvedPathsSha256) {
  struct TCase {
    const char* path;
    const char* tag;
  };
  const TCase cases[] = {
      {"/nonexistent-ellipsoid-test/datums.s3db", "b25e3c89c408cf83fefdf02b7536f26e"},
      // UTF-8 bytes, as the file system holds them.
      {"/nonexistent-ellipsoid-test/Geodäsie/Ölfeld Nord/datums.s3db",
       "01bd24119c2c040be01b27132a3fe429"},
      // 68 bytes: the padding takes a second block.
      {"/nonexistent-ellipsoid-test/projects/ellipsoid-editor/xx/datums.s3db",
       "8afd0d9b22ab92802bef795bc0178b8d"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(ResolvedPath(c.path), c.path);
    EXPECT_EQ(CopyTag(c.path), c.tag);
    EXPECT_EQ(CopyName(c.path, "2026-12-15T140541.123Z", false),
              std::string("datums-2026-12-15T140541.123Z-") + c.tag + ".s3db");
  }
}
