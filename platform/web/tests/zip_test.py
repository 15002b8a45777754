"""The web page's zip (scripts/pack-zip.py, from scripts/package-web.sh): its
bytes follow from the page's files alone, whatever the order, times and
modes they were made with; its entries are sorted and dated from the commit;
and its README credits FreeType as FreeType's licence asks.

Environment: LUMOVAR_WEB_PAGE (build-web/lumovar-web), LUMOVAR_WEB_ZIP (its
zip), LUMOVAR_ZIP_WORK (a scratch folder).
"""
import calendar
import os
import random
import shutil
import stat
import subprocess
import sys
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
PACK_ZIP = os.path.join(ROOT, "scripts", "pack-zip.py")
PAGE = os.environ.get("LUMOVAR_WEB_PAGE", os.path.join(ROOT, "build-web", "lumovar-web"))
ZIP = os.environ.get("LUMOVAR_WEB_ZIP", "")
WORK = os.environ.get("LUMOVAR_ZIP_WORK", os.path.join(ROOT, "build", "zip-test"))
FREETYPE_CREDIT = "based in part on the work of the FreeType Team"


def pack(folder, out, epoch=None, env=None):
    env = dict(os.environ if env is None else env)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    return subprocess.run([sys.executable, PACK_ZIP, folder, out], env=env,
                          capture_output=True, text=True)


def dos_time(epoch):
    """The date a zip entry stores for a time: UTC, in two-second steps."""
    t = time.gmtime(epoch)[:6]
    return t[:5] + (t[5] // 2 * 2,)


def files_of(folder):
    """Every file and folder below folder as the zip names them."""
    top = os.path.basename(os.path.normpath(folder))
    names = {top + "/"}
    for parent, dirs, files in os.walk(folder):
        rel = os.path.relpath(parent, folder).replace(os.sep, "/")
        prefix = top + "/" + ("" if rel == "." else rel + "/")
        names.update(prefix + d + "/" for d in dirs)
        names.update(prefix + f for f in files)
    return names


class ZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)

    def setUp(self):
        for path in (ZIP, PAGE):
            self.assertTrue(path and os.path.exists(path),
                            "%r is missing; build it with ./scripts/package-web.sh" % path)

    def shipped(self):
        with zipfile.ZipFile(ZIP) as z:
            return z.infolist()

    def test_same_bytes_from_a_shuffled_copy(self):
        epoch = calendar.timegm(self.shipped()[0].date_time + (0, 0, 0))
        # The page again, its files written in a shuffled order, with other
        # times and modes, under a strict umask.
        rng = random.Random(36)
        copy = os.path.join(WORK, "shuffled", os.path.basename(PAGE))
        names = sorted(n for n in files_of(PAGE) if not n.endswith("/"))
        rng.shuffle(names)
        old = os.umask(0o077)
        try:
            for name in names:
                rel = name.split("/", 1)[1]
                target = os.path.join(copy, rel)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(os.path.join(PAGE, rel), "rb") as src, open(target, "wb") as dst:
                    dst.write(src.read())
                os.chmod(target, rng.choice([0o600, 0o644, 0o755, 0o664]))
                stamp = rng.randrange(400000000, 2000000000)
                os.utime(target, (stamp, stamp))
        finally:
            os.umask(old)
        again = os.path.join(WORK, "again.zip")
        for folder in (copy, PAGE):
            result = pack(folder, again, epoch)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(ZIP, "rb") as a, open(again, "rb") as b:
                self.assertTrue(a.read() == b.read(),
                                "packing %s again gives other bytes than %s" % (folder, ZIP))

    def test_sorted_fixed_modes_dated_from_the_commit(self):
        entries = self.shipped()
        names = [e.filename for e in entries]
        self.assertEqual(names, sorted(names, key=lambda n: n.encode("utf-8")))
        self.assertEqual(set(names), files_of(PAGE))
        for e in entries:
            mode = e.external_attr >> 16
            want = stat.S_IFDIR | 0o755 if e.filename.endswith("/") else stat.S_IFREG | 0o644
            self.assertEqual((e.create_system, oct(mode), e.extra), (3, oct(want), b""), e.filename)
        git = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct", "HEAD"],
                             capture_output=True, text=True)
        if git.returncode != 0:
            self.skipTest("not a git checkout: no commit to date the zip from")
        commit = int(git.stdout)
        dates = {e.date_time for e in entries}
        self.assertEqual(dates, {dos_time(commit)},
                         "the zip is not dated from HEAD's commit (%s UTC); if HEAD moved since, "
                         "rebuild it with ./scripts/package-web.sh"
                         % time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(commit)))

    def test_date_from_source_date_epoch_or_the_tree(self):
        folder = os.path.join(WORK, "fixture", "page")
        for rel in ("b.txt", "Z.txt", "sub/c.txt", "sub.txt", "a/d.txt"):
            os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
            with open(os.path.join(folder, rel), "w") as f:
                f.write(rel)
        out = os.path.join(WORK, "fixture.zip")
        without = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        outside_git = dict(without, GIT_DIR=os.path.join(WORK, "no-such-repository"))
        tree_time = int(os.stat(os.path.join(ROOT, "CMakeLists.txt")).st_mtime)
        cases = [
            ("an odd second", dict(without, SOURCE_DATE_EPOCH="1700000001"), (2023, 11, 14, 22, 13, 20)),
            ("before 1980", dict(without, SOURCE_DATE_EPOCH="86400"), (1980, 1, 1, 0, 0, 0)),
            ("outside a git checkout", outside_git, dos_time(tree_time)),
        ]
        for what, env, want in cases:
            with self.subTest(what):
                result = pack(folder, out, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                with zipfile.ZipFile(out) as z:
                    self.assertEqual({e.date_time for e in z.infolist()}, {want})
                    self.assertEqual(z.namelist(), ["page/", "page/Z.txt", "page/a/", "page/a/d.txt",
                                                    "page/b.txt", "page/sub.txt", "page/sub/",
                                                    "page/sub/c.txt"])
                    self.assertEqual(z.read("page/sub/c.txt"), b"sub/c.txt")
        result = pack(folder, out, env=dict(without, SOURCE_DATE_EPOCH="yesterday"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("SOURCE_DATE_EPOCH", result.stderr)

    def test_readme_credits_freetype(self):
        folder = os.path.basename(PAGE)
        with zipfile.ZipFile(ZIP) as z:
            readme = z.read(folder + "/README.txt").decode("utf-8")
            self.assertIn(folder + "/LICENSE-FreeType.txt", z.namelist())
        self.assertTrue(FREETYPE_CREDIT in " ".join(readme.split()),
                        "README.txt in the zip lacks FreeType's credit: " + FREETYPE_CREDIT)


if __name__ == "__main__":
    unittest.main()
