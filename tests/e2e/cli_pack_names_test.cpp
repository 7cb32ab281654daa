// `tovra pack` on files and trees as a Linux system has them: every refusal
// (its one line, nothing written), the names it stores and prints, --dos-names
// and --names cp437, the walk of -r and -L, and the names the program then
// extracts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/pack_result.h"
#include "support/sfx_fixture.h"

namespace {

// Drives the command-line program on awkward file names and odd file kinds, comparing exit status,
// standard output and standard error with exact texts. Each test fills a temporary inputs
// directory, which is also the program's working directory, and packs into out.sfx in a separate
// one. The accepted names are then checked twice, through list -1 and by running out.sfx and
// looking at what it extracts. Input files mostly hold their own name or one letter, so a read
// after extraction shows which input ended up under which name.
constexpr int64_t kGiB = int64_t{1} << 30;

// Running in inputs_ lets arguments be relative, so the expected messages hold no temporary path
// except where output() stands. The output lies outside inputs_, so the listing of the inputs
// stays the same when a pack succeeds.
class CliPackNames : public SfxTest {
 protected:
  // Runs `tovra pack ARGS` in the inputs' directory; "OUT" stands for output().
  ProgramResult pack(std::vector<std::string> args) {
    // The argument list is a copy, so the case tables keep their OUT. An argument is replaced when
    // it equals OUT as a whole, not when it merely contains it.
    for (std::string& a : args)
      if (a == "OUT") a = output();
    args.insert(args.begin(), "pack");
    return run_program(cli_program(), args, inputs_.path());
  }
  ProgramResult cli(const std::vector<std::string>& args) {
    return run_program(cli_program(), args, inputs_.path());
  }
  // The mode is set after the write so that the umask has no say in it. 0644 is neither private
  // nor executable, so pack adds no note on permissions to the standard error the tests compare
  // exactly. An ASSERT that fails here returns from the helper, not from the calling test.
  void file(const std::string& name, const std::string& content = "x", mode_t mode = 0644) {
    inputs_.write(name, content);
    ASSERT_EQ(chmod(inputs_.path(name).c_str(), mode), 0) << name;
  }
  void directory(const std::string& name) {
    ASSERT_EQ(mkdir(inputs_.path(name).c_str(), 0755), 0) << name;
  }
  // truncate extends the empty file with a hole that reads as zeros, so where the file system
  // supports holes a gigabyte costs almost no disk space or time.
  void sparse(const std::string& name, int64_t size) {
    file(name, "");
    ASSERT_EQ(truncate(inputs_.path(name).c_str(), size), 0) << name;
  }
  std::string output() const { return programs_.path("out.sfx"); }
  // The names `list -1` shows, one per line.
  std::string listed() { return cli({"list", "-1", output()}).out; }

  TempDir inputs_;
};

// Each entry gets its own newline, the last one too, which is the form the program prints; no
// entries give an empty string.
std::string lines(const std::vector<std::string>& each) {
  std::string text;
  for (const std::string& line : each) text += line + "\n";
  return text;
}

TEST_F(CliPackNames, RefusalsSayWhyAndWriteNothing) {
  file("README");
  file(".hidden");
  file("back\\slash.txt");
  file("c:drive.txt");
  file("new\nline.txt");
  file(" lead.txt");
  file("\xff.txt");
  file(std::string(44, 'n') + ".txt");  // 48 bytes
  file("longname1.txt");
  file("longname2.txt");
  file("a.txt", "a");
  file("A.TXT");
  file("日本.txt");
  directory("tree");
  file("tree/in.txt");
  directory("empty");
  ASSERT_EQ(mkfifo(inputs_.path("pipe.txt").c_str(), 0644), 0);
  sparse("big.bin", 2 * kGiB);
  sparse("half1.bin", kGiB);
  sparse("half2.bin", kGiB);
  std::string stub(20000, 's');
  stub.replace(19000, 5, "TOVRA");
  file("stub.bin", stub);
  const std::set<std::string> inputs = inputs_.entries();

  const std::string rename = "; rename it, or use --dos-names";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;      // standard error, exactly; "OUT" stands for output()
    std::string summary;  // the closing line of the refusals, if any
    int status;
  };
  const std::string one_name = "; --dos-names gives it a DOS name";
  const std::string other_name = "1 file refused (1 other unusable name)" + one_name;
  const Case cases[] = {
      {"a directory without -r",
       {"OUT", "tree"},
       "tree: is a directory; -r packs the files in it",
       "1 file refused (1 directory without -r)",
       1},
      {"no dot",
       {"OUT", "README"},
       "README: the name has no '.', and the self-extractor passes over such names" + rename,
       "1 file refused (1 without a dot)" + one_name,
       1},
      {"nothing before the dot",
       {"OUT", ".hidden"},
       ".hidden: the name has nothing before its last '.': the self-extractor would extract it "
       "as .hid" +
           rename,
       other_name,
       1},
      {"a backslash",
       {"OUT", "back\\slash.txt"},
       "back\\\\slash.txt: the name holds a '\\', which the self-extractor takes for a directory" +
           rename,
       other_name,
       1},
      {"a colon",
       {"OUT", "c:drive.txt"},
       "c:drive.txt: the name holds a ':', which the self-extractor takes for a drive" + rename,
       other_name,
       1},
      {"a control byte",
       {"OUT", "new\nline.txt"},
       "new\\nline.txt: the name holds a control character" + rename,
       other_name,
       1},
      {"a leading blank",
       {"OUT", " lead.txt"},
       " lead.txt: the name begins with a blank, which the self-extractor drops" + rename,
       other_name,
       1},
      {"not UTF-8",
       {"OUT", "\xff.txt"},
       "\\xff.txt: the name is not valid UTF-8" + rename,
       other_name,
       1},
      {"48 bytes",
       {"OUT", std::string(44, 'n') + ".txt"},
       std::string(44, 'n') +
           ".txt: the name is 48 bytes long, more than the 47 a member name holds" + rename,
       other_name,
       1},
      {"one output name",
       {"OUT", "longname1.txt", "longname2.txt"},
       "longname2.txt: extracts as longname.txt, as does longname1.txt; rename one, or use "
       "--dos-names",
       "1 file refused (1 name that collides)" + one_name,
       1},
      {"one name but for case",
       {"OUT", "a.txt", "A.TXT"},
       "A.TXT: extracts as A.TXT, and a.txt as a.txt, one name where case does not count (as on "
       "DOS); rename one, or use --dos-names",
       "1 file refused (1 name that collides)" + one_name,
       1},
      {"no code page 437 form",
       {"OUT", "日本.txt", "--names", "cp437"},
       "日本.txt: the name has no form in code page 437; rename it, use --dos-names, or leave out "
       "--names cp437",
       other_name,
       1},
      {"a missing file",
       {"OUT", "missing.txt"},
       "missing.txt: No such file or directory",
       "1 file refused (1 that cannot be read)",
       1},
      {"a FIFO",
       {"OUT", "pipe.txt"},
       "pipe.txt: is a FIFO, not a regular file",
       "1 file refused (1 not a regular file)",
       1},
      {"a member of 2 GiB",
       {"OUT", "big.bin"},
       "big.bin: 2.0 GiB, but a member must be smaller than 2 GiB (the format's sizes are signed "
       "32-bit)",
       "1 file refused (1 of 2 GiB or more)",
       1},
      {"a file of 2 GiB",
       {"OUT", "half1.bin", "half2.bin", "--method", "stored"},
       "OUT: the file would be 2.0 GiB, 2 GiB or more, which the format cannot hold (its sizes "
       "and offsets are signed 32-bit); nothing was written",
       "",
       1},
      {"a solid library of 2 GiB",
       {"OUT", "half1.bin", "half2.bin", "--solid", "rle1"},
       "OUT: the library stream inside its solid body would be 2.0 GiB, 2 GiB or more, which the "
       "format cannot hold (its sizes and offsets are signed 32-bit); nothing was written",
       "",
       1},
      {"an empty tree",
       {"OUT", "-r", "empty"},
       "no files to pack: the directories given hold none",
       "",
       1},
      {"the output is an input",
       {"a.txt", "a.txt"},
       "a.txt: is one of the files to pack (as a.txt)",
       "",
       1},
      {"the output is a directory", {"tree", "a.txt"}, "tree: is a directory", "", 1},
      {"the output's directory is missing",
       {"nodir/out.sfx", "a.txt"},
       "nodir/out.sfx: No such file or directory",
       "",
       1},
      {"a program holding the magic",
       {"OUT", "a.txt", "--stub", "stub.bin"},
       "stub.bin: the program holds the archive magic at offset 19000, so the archive after it "
       "would not be found",
       "",
       1},
      {"a missing program",
       {"OUT", "a.txt", "--stub", "nostub"},
       "nostub: No such file or directory",
       "",
       1},
      {"a missing comment file",
       {"OUT", "a.txt", "--comment-file", "nocomment"},
       "nocomment: No such file or directory",
       "",
       1},
      // Usage errors, status 3.
      {"an unknown method", {"OUT", "a.txt", "--method", "zip"}, "", "", 3},
      {"a solid body stored", {"OUT", "a.txt", "--solid", "stored"}, "", "", 3},
      {"an unknown name encoding", {"OUT", "a.txt", "--names", "latin1"}, "", "", 3},
      {"no file", {"OUT"}, "", "", 3},
      {"no threads", {"OUT", "a.txt", "-j", "0"}, "", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramResult p = pack(c.args);
    EXPECT_EQ(p.status, c.status);
    if (c.status == 1) {
      std::string err = "tovra pack: " + c.err + "\n";
      if (!c.summary.empty()) err += "tovra pack: nothing written: " + c.summary + "\n";
      for (size_t at; (at = err.find("OUT")) != std::string::npos;) err.replace(at, 3, output());
      EXPECT_EQ(p.err, err);
    } else {
      EXPECT_NE(p.err.find("\nTry 'tovra pack --help'.\n"), std::string::npos) << p.err;
    }
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(programs_.entries(), std::set<std::string>{});
    EXPECT_EQ(inputs_.entries(), inputs);
    EXPECT_EQ(inputs_.read("a.txt"), "a");
  }
  // Every refusal of a run is told, each on its line.
  ProgramResult p = pack({"OUT", "README", "a.txt", ".hidden"});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err,
            "tovra pack: README: the name has no '.', and the self-extractor passes over "
            "such names" +
                rename +
                "\ntovra pack: .hidden: the name has nothing before its last '.': the "
                "self-extractor would extract it as .hid" +
                rename +
                "\ntovra pack: nothing written: 2 files refused (1 without a dot, 1 other "
                "unusable name); --dos-names gives them DOS names\n");
}

// The name stored is the one the program writes: base name and extension cut
// to 8 and 3 bytes where a character ends, printed when it changes, and shown
// alike by list and by the program.
TEST_F(CliPackNames, NamesAreCutWhereACharacterEnds) {
  struct Case {
    std::string file;
    std::string stored;
  };
  const Case cases[] = {
      {"README.abs-guide", "README.abs"},
      {"日本語.txt", "日本.txt"},        // 9 bytes: the third character would be cut
      {"ab日本.txt", "ab日本.txt"},      // 8 bytes
      {"abcdefg日.txt", "abcdefg.txt"},  // 10 bytes
      {"x.日", "x.日"},                  // an extension of 3 bytes
      {"y.éé", "y.é"},                   // 4 bytes
      {"z.😀", "z."},                     // a character of 4 bytes: none of it fits
      {"longbasename.text", "longbase.tex"},
      {"abcdefgh.txt", "abcdefgh.txt"},
      {std::string(43, 'n') + ".txt", "nnnnnnnn.txt"},  // 47 bytes, the most a name holds
      {"file.", "file."},
      {"a.b.c", "a.b.c"},
      {"Größendatei.txt", "Größen.txt"},
  };
  std::vector<std::string> args = {"OUT"};
  std::string printed;
  std::vector<std::string> stored;
  std::set<std::string> extracted;
  for (const Case& c : cases) {
    file(c.file, c.file);
    args.push_back(c.file);
    if (c.stored != c.file) printed += c.file + " -> " + c.stored + "\n";
    stored.push_back(c.stored);
    extracted.insert(c.stored);
  }
  ProgramResult p = pack(args);
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out, printed);
  EXPECT_EQ(pack_notes(p), "");
  EXPECT_EQ(listed(), lines(stored));
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(files(), extracted);
  for (const Case& c : cases) EXPECT_EQ(work_.read(c.stored), c.file) << c.stored;
}

// In code page 437 a character is one byte: a name is cut later, and the
// program writes the code page's bytes, which list shows as the characters.
TEST_F(CliPackNames, CodePage437Names) {
  file("Größendatei.txt", "1");
  file("café.txt", "2");
  ProgramResult p = pack({"OUT", "Größendatei.txt", "café.txt", "--names", "cp437"});
  ASSERT_EQ(p.status, 0) << p.err;
  // Eight characters are eight bytes here, so the cut falls after Größenda, two letters later than
  // in UTF-8. café.txt fits and is not mentioned.
  EXPECT_EQ(p.out, "Größendatei.txt -> Größenda.txt\n");
  EXPECT_EQ(listed(), "Größenda.txt\ncafé.txt\n");
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0) << r.out;
  // On disk ö is 94, ß is E1 and é is 82. The literal is split after \xe1 because the e of enda is
  // a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(files(), (std::set<std::string>{"Gr\x94\xe1"
                                            "enda.txt",
                                            "caf\x82.txt"}));
}

// --dos-names gives each name that would be refused a unique valid 8.3 name
// and prints the mapping; names that need no change keep theirs.
TEST_F(CliPackNames, DosNamesForWhatWouldBeRefused) {
  directory("tree");
  const char* names[] = {
      ".hidden",         ".profile",    "Makefile", "NOTES.TXT",     "averyveryverylongname",
      "back\\slash.txt", "c:drive.txt", "makefile", "new\nline.txt", "notes.txt",
      "\xff\xfe.bin",    "plain.txt"};
  for (const char* n : names) file(std::string("tree/") + n, n);
  ProgramResult p = pack({"OUT", "-r", "tree", "--dos-names"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out,
            lines({"tree/.hidden -> HIDDEN.", "tree/.profile -> PROFILE.",
                   "tree/Makefile -> MAKEFILE.", "tree/averyveryverylongname -> AVERYVER.",
                   "tree/back\\\\slash.txt -> BACK_SLA.TXT", "tree/c:drive.txt -> C_DRIVE.TXT",
                   "tree/makefile -> MAKEFI~1.", "tree/new\\nline.txt -> NEW_LINE.TXT",
                   "tree/notes.txt -> NOTES~1.TXT", "tree/\\xff\\xfe.bin -> __.BIN"}));
  EXPECT_EQ(pack_notes(p), "");
  const std::vector<std::string> stored = {
      "HIDDEN.",     "PROFILE.",  "MAKEFILE.",    "NOTES.TXT",   "AVERYVER.", "BACK_SLA.TXT",
      "C_DRIVE.TXT", "MAKEFI~1.", "NEW_LINE.TXT", "NOTES~1.TXT", "plain.txt", "__.BIN"};
  EXPECT_EQ(listed(), lines(stored));
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(files(), std::set<std::string>(stored.begin(), stored.end()));
  EXPECT_EQ(work_.read("MAKEFI~1."), "makefile");
  EXPECT_EQ(work_.read("NOTES.TXT"), "NOTES.TXT");
  EXPECT_EQ(work_.read("NOTES~1.TXT"), "notes.txt");
}

// -r takes files only, in sorted order, flat; links met in a walk are passed
// over (with a note) unless -L; the same file under the same name goes in once.
TEST_F(CliPackNames, TreesAreWalkedSortedAndFlat) {
  directory("tree");
  directory("tree/sub");
  directory("tree/sub/deeper");
  file("tree/b.txt", "b");
  file("tree/a.txt", "a");
  file("tree/sub/c.txt", "c");
  file("tree/sub/deeper/d.txt", "d");
  ASSERT_EQ(symlink("a.txt", inputs_.path("tree/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", inputs_.path("tree/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(".", inputs_.path("tree/loop").c_str()), 0);
  ASSERT_EQ(mkfifo(inputs_.path("tree/fifo.txt").c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string listed;
    std::string err;
  };
  const std::string link = ": skipped: a symbolic link (-L follows links)\n";
  const std::string fifo = "tovra pack: tree/fifo.txt: skipped: a FIFO, not a regular file\n";
  const Case cases[] = {
      {"links passed over",
       {"OUT", "-r", "tree"},
       "a.txt\nb.txt\nc.txt\nd.txt\n",
       "tovra pack: tree/dirlink" + link + fifo + "tovra pack: tree/link.txt" + link +
           "tovra pack: tree/loop" + link},
      {"links followed",
       {"OUT", "-r", "-L", "tree"},
       "a.txt\nb.txt\nc.txt\nd.txt\nlink.txt\n",
       fifo + "tovra pack: tree/loop: skipped: a link to a directory that holds it\n"
              "tovra pack: tree/sub: skipped: the same directory as tree/dirlink\n"},
      {"a file given twice",
       {"OUT", "tree/a.txt", "tree/b.txt", "tree/a.txt"},
       "a.txt\nb.txt\n",
       "tovra pack: tree/a.txt: skipped: the same file as tree/a.txt\n"},
      {"notes silenced", {"OUT", "-r", "tree", "-q"}, "a.txt\nb.txt\nc.txt\nd.txt\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramResult p = pack(c.args);
    ASSERT_EQ(p.status, 0) << p.err;
    bool quiet = c.args.back() == "-q";
    EXPECT_EQ(quiet ? p.err : pack_notes(p), c.err);
    EXPECT_EQ(listed(), c.listed);
  }
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
  EXPECT_EQ(work_.read("d.txt"), "d");
}

// With -L every directory is walked once, however many links reach it: a
// chain of levels, each reached by two links from the one above, costs what
// its levels cost, not two to the power of its depth.
TEST_F(CliPackNames, EachDirectoryIsWalkedOnce) {
  const int kDepth = 30;
  directory("tree");
  auto level = [](int i) { return "tree/l" + std::to_string(i); };
  for (int i = 0; i <= kDepth; ++i) {
    directory(level(i));
    file(level(i) + "/f" + std::to_string(i) + ".txt", std::to_string(i));
    if (i == kDepth) break;
    for (const char* link : {"/a", "/b"}) {
      std::string to = "../l" + std::to_string(i + 1);
      ASSERT_EQ(symlink(to.c_str(), inputs_.path(level(i) + link).c_str()), 0) << i << link;
    }
  }
  ProgramResult p = pack({"OUT", "-r", "-L", level(0)});
  ASSERT_EQ(p.status, 0) << p.err.substr(0, 2000);
  // Level i is first reached through the a links, then through the last b.
  auto through_a = [](int i) {
    std::string path = "tree/l0";
    for (int k = 0; k < i; ++k) path += "/a";
    return path;
  };
  std::string notes;
  std::string names;
  for (int i = kDepth; i >= 0; --i) {
    names += "f" + std::to_string(i) + ".txt\n";
    if (i == 0) break;
    notes += "tovra pack: " + through_a(i - 1) + "/b: skipped: the same directory as " +
             through_a(i) + "\n";
  }
  EXPECT_EQ(pack_notes(p), notes);
  EXPECT_EQ(listed(), names);
}

// --dos-names gives every name of a clash the case DOS writes, so that no
// member stays in lower case beside its upper-case neighbours; a name already
// in DOS form keeps it.
TEST_F(CliPackNames, DosNamesOfAClashShareOneCase) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string out;  // the names printed
    std::string listed;
  };
  const Case cases[] = {
      {"lower case first",
       {"readme.txt", "README.txt"},
       lines({"readme.txt -> README.TXT", "README.txt -> README~1.TXT"}),
       lines({"README.TXT", "README~1.TXT"})},
      {"the DOS form keeps its name",
       {"notes.txt", "NOTES.TXT"},
       lines({"notes.txt -> NOTES~1.TXT"}),
       lines({"NOTES~1.TXT", "NOTES.TXT"})},
      {"no clash, no change", {"plain.txt"}, "", lines({"plain.txt"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"OUT", "--dos-names"};
    for (const std::string& f : c.files) {
      file(f, f);
      args.push_back(f);
    }
    ProgramResult p = pack(args);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out, c.out);
    EXPECT_EQ(listed(), c.listed);
    for (const std::string& f : c.files) std::remove(inputs_.path(f).c_str());
  }
}

// A link whose target is gone says so, named or met in a walk with -L.
TEST_F(CliPackNames, DanglingLinkSaysSo) {
  directory("tree");
  file("tree/a.txt");
  ASSERT_EQ(symlink("gone.txt", inputs_.path("tree/link.txt").c_str()), 0);
  const std::string refused =
      "tovra pack: tree/link.txt: a symbolic link to gone.txt, which does not exist\n"
      "tovra pack: nothing written: 1 file refused (1 that cannot be read)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"OUT", "-r", "-L", "tree"}, {"OUT", "tree/link.txt"}}) {
    SCOPED_TRACE(args[1]);
    ProgramResult p = pack(args);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, refused);
    EXPECT_EQ(programs_.entries(), std::set<std::string>{});
  }
}

}  // namespace
