// The table of `tovra pack` situations. Each row is played in kVariants
// variants; `d.variant` picks among the forms a row has.
#include <functional>

#include "content.h"
#include "pack_case.h"

namespace {

constexpr int kVariants = 4;
using Files = std::vector<std::string>;

struct Row {
  const char* name;
  std::function<void(PackDraft&)> build;
};

Files join(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One name of each kind the program would not extract as it is.
const std::vector<std::vector<std::string>> kRefusedNames = {
    {"README", ".hidden", " lead.txt"},
    {"back\\slash.txt", "c:drive.txt", "ctl\x01.txt"},
    {"\xff\xfe.txt", std::string(44, 'n') + ".txt", "tab\tname.txt"},
    {"Makefile", "new\nline.txt", "..txt"},
};

const std::vector<std::string> kLongNames = {"README.abs-guide",
                                             "verylongbasename.txt",
                                             "archive.tar.gz",
                                             "index.html",
                                             "x.y.z.w",
                                             "aaaaaaa\xc3\xa9.txt",
                                             "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.txt",
                                             "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae.txt",
                                             "abcdefg\xe2\x82\xac.md",
                                             "my file.txt",
                                             "UPPER.TXT",
                                             "trailing .txt"};

const std::vector<Row> kRows = {
    {"default", [](PackDraft& d) { d.args({}, "out.sfx", d.some_files(1, 4)); }},
    {"method stored",
     [](PackDraft& d) {
       d.args({"--method", "stored"}, "out.sfx", d.some_files(1, 4));
     }},
    {"method sixpack",
     [](PackDraft& d) {
       d.args({"--method", "sixpack"}, "out.sfx", d.some_files(1, 4));
     }},
    {"method rle1",
     [](PackDraft& d) {
       d.args({"--method", "rle1"}, "out.sfx", d.some_files(1, 4));
     }},
    {"method rle2",
     [](PackDraft& d) {
       d.args({"--method", "rle2"}, "out.sfx", d.some_files(1, 4));
     }},
    {"method auto",
     [](PackDraft& d) {
       d.args({"--method", "auto"}, "out.sfx", d.some_files(1, 4));
     }},
    {"solid sixpack",
     [](PackDraft& d) {
       d.args({"--solid", "sixpack"}, "out.sfx", d.some_files(1, 5));
     }},
    {"solid rle1",
     [](PackDraft& d) {
       d.args({"--solid", "rle1"}, "out.sfx", d.some_files(1, 5));
     }},
    {"solid rle2",
     [](PackDraft& d) {
       d.args({"--solid", "rle2"}, "out.sfx", d.some_files(1, 5));
     }},
    {"solid with method",
     [](PackDraft& d) {
       static const Files kMethods = {"sixpack", "rle2", "auto", "stored"};
       static const Files kSolid = {"rle1", "sixpack", "rle2", "sixpack"};
       d.args({"--solid", kSolid[d.variant], "--method", kMethods[d.variant]}, "out.sfx",
              d.some_files(1, 4));
     }},
    {"comment",
     [](PackDraft& d) {
       static const Files kTexts = {"Two files", "ends in a line end\n", "dos\r\nlines",
                                    "bell\x07 esc\x1b[1m \xc3\xa9t\xc3\xa9 %s"};
       d.args({"--comment", kTexts[d.variant]}, "out.sfx", d.some_files(1, 2));
     }},
    {"comment file",
     [](PackDraft& d) {
       static const Files kTexts = {"from a file\r\nsecond line", "no line end", "", "x\n"};
       Files opts = {"--comment-file",
                     d.variant == 3 ? "in/missing.txt" : d.file("comment.cmt", kTexts[d.variant])};
       d.args(opts, "out.sfx", d.some_files(1, 2));
     }},
    {"comment raw",
     [](PackDraft& d) {
       Files opts = {"--comment-raw"};
       if (d.variant < 2)
         opts = join(opts, {"--comment", d.variant == 0 ? "no line end" : "cr only\r"});
       else
         opts = join(opts, {"--comment-file", d.file("c.cmt", d.variant == 2 ? "raw\x01" : "")});
       d.args(opts, "out.sfx", d.some_files(1, 2));
     }},
    {"comment twice",
     [](PackDraft& d) {
       d.args({"--comment", "a", "--comment-file", d.file("c.cmt", "b")}, "out.sfx",
              d.some_files(1, 1));
     }},
    {"refused names",
     [](PackDraft& d) {
       Files in = d.some_files(0, 1);
       for (const std::string& n : kRefusedNames[d.variant]) in.push_back(d.file(n, "refused\n"));
       d.args({}, "out.sfx", in);
     }},
    {"dos names",
     [](PackDraft& d) {
       Files in = d.some_files(0, 2);
       for (const std::string& n : kRefusedNames[d.variant]) in.push_back(d.file(n, "renamed\n"));
       in.push_back(d.file("longname1.txt", "1"));
       in.push_back(d.file("longname2.txt", "2"));
       d.args({"--dos-names"}, "out.sfx", in);
     }},
    {"long and utf-8 names",
     [](PackDraft& d) {
       Files in;
       for (size_t i = static_cast<size_t>(d.variant) * 3;
            i < static_cast<size_t>(d.variant) * 3 + 3; ++i)
         in.push_back(d.file(kLongNames[i], "named " + std::to_string(i) + "\n"));
       d.args({}, "out.sfx", in);
     }},
    {"names cp437",
     [](PackDraft& d) {
       static const Files kNames = {"caf\xc3\xa9.txt",
                                    "\xc3\xbc"
                                    "ber.txt",
                                    "\xe6\x97\xa5\xe6\x9c\xac.txt",
                                    "\xe2\x82\xac"
                                    "uro.txt"};
       Files in = {d.file(kNames[d.variant], "x"), d.file("plain.txt", "y")};
       Files opts = {"--names", "cp437"};
       if (d.variant >= 2 && d.rng->percent(50)) opts.push_back("--dos-names");
       d.args(opts, "out.sfx", in);
     }},
    {"collisions",
     [](PackDraft& d) {
       static const std::vector<Files> kPairs = {{"longname1.txt", "longname2.txt"},
                                                 {"a.txt", "A.TXT"},
                                                 {"Notes.Txt", "sub/notes.txt"},
                                                 {"report.html", "report.htm"}};
       Files in;
       for (const std::string& n : kPairs[d.variant]) in.push_back(d.file(n, n));
       if (d.variant == 3) in.push_back(in[0]);  // the same file twice
       d.args(d.rng->percent(50) ? Files{"--dos-names"} : Files{}, "out.sfx", in);
     }},
    {"recursive",
     [](PackDraft& d) {
       d.file("tree/a.txt");
       d.file("tree/sub/b.dat");
       d.file("tree/sub/deeper/c.c");
       d.dir("tree/empty");
       if (d.variant >= 2) d.file("tree/sub/README", "no dot");
       if (d.variant == 3) d.file("tree/other/A.TXT", "collides");
       d.args({"-r"}, "out.sfx", {"in/tree"});
     }},
    {"recursive links",
     [](PackDraft& d) {
       d.file("tree/a.txt", "a");
       d.file("elsewhere/t.txt", "target");
       d.link("tree/to-file.txt", "../elsewhere/t.txt");
       d.link("tree/to-dir", "../elsewhere");
       if (d.variant % 3 == 0) d.link("tree/dangling.txt", "nowhere.txt");
       if (d.variant >= 2) d.link("tree/loop", ".");
       Files opts = {"-r"};
       if (d.variant % 2 == 1) opts.push_back("-L");
       d.args(opts, "out.sfx", {"in/tree"});
     }},
    {"directory without -r",
     [](PackDraft& d) {
       d.file("tree/a.txt", "a");
       static const std::vector<Files> kOpts = {{}, {}, {"-L"}, {"--dos-names"}};
       static const Files kDirs = {"in/tree", "in/tree/", "in/tree", "in/"};
       Files in = {kDirs[d.variant]};
       if (d.variant == 0) in = join(d.some_files(1, 1), in);
       d.args(kOpts[d.variant], "out.sfx", in);
     }},
    {"empty tree",
     [](PackDraft& d) {
       d.dir(d.variant == 1 ? "tree" : "tree/sub");
       if (d.variant >= 2) d.link("tree/l.txt", "missing");
       d.args(d.variant == 3 ? Files{"-r", "-L"} : Files{"-r"}, "out.sfx", {"in/tree"});
     }},
    {"jobs 1",
     [](PackDraft& d) {
       d.args({"-j", "1"}, "out.sfx", d.some_files(4, 9));
     }},
    {"jobs 8",
     [](PackDraft& d) {
       d.args({"-j", "8", "--method", "auto"}, "out.sfx", d.some_files(4, 9));
     }},
    {"archive only",
     [](PackDraft& d) {
       static const std::vector<Files> kOpts = {
           {}, {"--solid", "sixpack"}, {"--method", "rle1"}, {"-q"}};
       d.args(join({"--archive-only"}, kOpts[d.variant]), "out.tva", d.some_files(1, 3));
     }},
    {"stub",
     [](PackDraft& d) {
       std::string stub;
       if (d.variant == 0) stub = d.file("stub.bin", std::string(100, 's'), 0755);
       if (d.variant == 1)
         stub = d.file("stub.bin", make_content(d.rng, ContentKind::kRandom, 20000), 0755);
       if (d.variant == 2) {
         // The five letters past the scan start: the program would stop at them.
         std::string bytes(18400, 'z');
         bytes.replace(18350, 6, std::string("TOVR") + "A!");
         stub = d.file("stub.bin", bytes, 0755);
       }
       if (d.variant == 3) stub = "in/missing-stub";
       d.args({"--stub", stub}, "out.sfx", d.some_files(1, 2));
     }},
    {"permissions",
     [](PackDraft& d) {
       static const std::vector<unsigned> kModes = {0755, 0600, 0700, 0640};
       Files in = {d.file("tool.sh", "#!/bin/sh\n", kModes[d.variant]), d.file("plain.txt", "p")};
       d.args(d.variant == 3 ? Files{"-q"} : Files{}, "out.sfx", in);
     }},
    {"quiet",
     [](PackDraft& d) {
       Files in = {d.file("verylongbasename.txt", "v"), d.file("run.sh", "r", 0755)};
       if (d.variant >= 2) in.push_back(d.file("README", "refused even quietly"));
       d.args({"-q"}, "out.sfx", join(in, d.some_files(0, 2)));
     }},
    {"standard output",
     [](PackDraft& d) {
       static const std::vector<Files> kOpts = {{},
                                                {"--archive-only"},
                                                {"--solid", "rle2", "-q"},
                                                {"--archive-only", "--method", "auto"}};
       d.args(kOpts[d.variant], "-", join({d.file("longer-name.txt", "x")}, d.some_files(1, 2)));
     }},
    {"usage errors",
     [](PackDraft& d) {
       static const std::vector<Files> kArgs = {
           {"--bogus"}, {"--method", "window"}, {"--solid", "stored"}, {"-j", "0"}};
       d.args(kArgs[d.variant], "out.sfx", d.some_files(1, 1));
     }},
    {"more usage errors",
     [](PackDraft& d) {
       static const std::vector<Files> kArgs = {{}, {"--names", "latin1"}, {"--help"}, {"-j"}};
       if (d.variant == 0)
         d.args({}, "out.sfx", {});
       else if (d.variant == 3)
         d.args(kArgs[3], "", {});
       else
         d.args(kArgs[d.variant], "out.sfx", d.some_files(1, 1));
     }},
    {"missing input",
     [](PackDraft& d) { d.args({}, "out.sfx", join(d.some_files(0, 2), {"in/not-there.txt"})); }},
    {"output is a directory",
     [](PackDraft& d) {
       d.dir("outdir");
       d.args({}, d.variant % 2 ? "in/outdir" : "in/outdir/", d.some_files(1, 2));
     }},
    {"output is an input",
     [](PackDraft& d) {
       Files in = d.some_files(1, 3);
       d.args({}, in[0], in);
     }},
    {"existing output",
     [](PackDraft& d) {
       std::string out = "out.sfx";
       if (d.variant == 0) d.c->tree.push_back({"out.sfx", 'f', "old output\n", 0644});
       if (d.variant == 1) {
         d.c->tree.push_back({"kept.txt", 'f', "the link's target\n", 0644});
         d.c->tree.push_back({"out.sfx", 'l', "kept.txt", 0});
       }
       if (d.variant == 2) out = "no-such-dir/out.sfx";
       if (d.variant == 3) d.c->tree.push_back({".out.sfx.part", 'f', "a stale part\n", 0644});
       d.args({}, out, d.some_files(1, 2));
     }},
    {"sizes",
     [](PackDraft& d) {
       static const std::vector<size_t> kSizes = {0, 8192, 300000, 65537};
       ContentKind kind = static_cast<ContentKind>(d.variant % 4);
       Files in = {d.file("sized.bin", make_content(d.rng, kind, kSizes[d.variant])),
                   d.file("empty.txt", "")};
       d.args({}, "out.sfx", in);
     }},
    {"blanks and controls",
     [](PackDraft& d) {
       static const std::vector<Files> kNames = {{"two  blanks.txt", "end.txt "},
                                                 {"esc\x1b[31m.txt", "del\x7f.txt"},
                                                 {"-dash.txt", "--method"},
                                                 {"semi;colon.txt", "quote\".txt"}};
       Files in;
       for (const std::string& n : kNames[d.variant]) in.push_back(d.file(n, n));
       if (d.variant == 2) in.insert(in.begin(), "--");
       d.args(d.variant == 1 ? Files{"--dos-names"} : Files{}, "out.sfx", in);
     }},
    {"many members",
     [](PackDraft& d) {
       Files in;
       for (int i = 0; i < 30 + d.variant * 10; ++i)
         in.push_back(
             d.file("f" + std::to_string(i) + ".txt", "member " + std::to_string(i) + "\n"));
       d.args(d.variant == 3 ? Files{"--solid", "sixpack"} : Files{}, "out.sfx", in);
     }},
    {"relative paths",
     [](PackDraft& d) {
       d.file("deep/er/x.txt", "x");
       static const Files kPaths = {"in/deep/er/x.txt", "./in/deep/er/x.txt",
                                    "in//deep/er/../er/x.txt", "in/deep/er/"};
       d.args(d.variant == 3 ? Files{"-r"} : Files{}, "out.sfx", {kPaths[d.variant]});
     }},
};

}  // namespace

int pack_case_count() { return static_cast<int>(kRows.size()) * kVariants; }

PackCase make_pack_case(uint64_t seed, int index) {
  Rng rng(case_seed(seed, 'P', index));
  PackCase c;
  const Row& row = kRows[static_cast<size_t>(index / kVariants)];
  PackDraft d{&c, &rng, index % kVariants};
  c.tree.push_back({"in", 'd', "", 0755});
  row.build(d);
  c.description = std::string(row.name) + " #" + std::to_string(d.variant) + ":";
  for (const std::string& a : c.args) c.description += " " + a;
  if (c.description.size() > 160) c.description = c.description.substr(0, 157) + "...";
  return c;
}
