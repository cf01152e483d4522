#!/bin/sh
# The game scene played by an input script: a saved game with one row one block short of full is
# resumed; a first piece is dropped on free cells (the score grows by its blocks), then a single block
# fills the row, which clears (the score grows by the row's cells plus one). The log's score lines and
# the record saved at quit show it; screenshots are taken during the first drag (landing preview), during
# the clear and after it.
# usage: board_drag_and_clear.sh GAME ASSET_DIR OUT_DIR [GAME_ARGS...]
#   ASSET_DIR: the built assets (config/BoardLayout.json, config/HexGroupConfig/*.json)
#   GAME_ARGS: extra flags that make GAME open the game scene, if it needs any
set -u
game=$1
assets=$2
out=$3
shift 3
rm -rf "$out"
mkdir -p "$out"
data="$out/data"

run() {
    "$game" --headless --data-dir "$data" --seed 7 --fixed-dt 0.02 "$@" >"$out/run.log" 2>&1 ||
        { echo "run failed: $*" >&2; cat "$out/run.log" >&2; exit 1; }
}

# A first short run creates the save store; the prepared game is then written into it.
run "$@" --quit-after 0.1
python3 - "$assets" "$data/save.db" "$out" <<'PY' || exit 1
import glob, json, os, sqlite3, sys

assets, db, out = sys.argv[1:4]
layout = json.load(open(os.path.join(assets, "config", "BoardLayout.json")))
shapes = [json.load(open(p)) for p in sorted(glob.glob(os.path.join(assets, "config", "HexGroupConfig", "*.json")))]

cells = layout["cells"]
key = lambda p: (p["x"], p["y"], p["z"])
by_pos = {key(c["pos"]): c for c in cells}
rest = (0.0, -0.5)  # the board root's resting offset under the field
field = layout["fieldPosition"]

def world(cell):
    return (field[0] + rest[0] + cell["position"][0], field[1] + rest[1] + cell["position"][1])

def pixels(wx, wy):  # 720 x 1280 design, 100 px per world unit, origin top left
    return (round(360 + wx * 100), round(640 - wy * 100))

# The longest horizontal row (cells of one x), all filled but its middle cell.
rows = {}
for c in cells:
    rows.setdefault(c["pos"]["x"], []).append(c)
row = max(rows.values(), key=len)
row.sort(key=lambda c: c["position"][0])
gap = row[len(row) // 2]
filled = [c for c in row if c is not gap]
colors = [0, 1, 3, 4]
grid_data = [{"id": c["id"], "colorType": colors[i % len(colors)]} for i, c in enumerate(filled)]

single = next(s for s in shapes if len(s["deltaPos"]) == 1)
# The first piece: the largest shape, dropped where it fits away from the row.
big = max(shapes, key=lambda s: (len(s["deltaPos"]), -s["id"]))
occupied = {c["id"] for c in filled} | {gap["id"]}

def fits_at(shape, anchor):
    targets = []
    for d in shape["deltaPos"]:
        p = (anchor["pos"]["x"] + d["x"], anchor["pos"]["y"] + d["y"], anchor["pos"]["z"] + d["z"])
        c = by_pos.get(p)
        if c is None or c["id"] in occupied or abs(c["pos"]["x"] - row[0]["pos"]["x"]) < 2:
            return None
        targets.append(c)
    return targets

anchor, targets = next((a, t) for a in cells for t in [fits_at(big, a)] if t)

def radius(shape):
    xs = [e[0] for e in shape["endPoints"]]
    ys = [e[1] for e in shape["endPoints"]]
    return max(1.0, max(max(xs) - min(xs), max(ys) - min(ys)) * 0.5 + 0.45)

def pointer_for(shape, cell, off=(0.0, 0.0)):
    # The held piece floats (0, radius + 0.5) above the pointer; its pivot block must be over the cell
    # (`off` moves it inside the cell's hit area, as a finger would, so the preview shows beside it).
    pivot = next(i for i, d in enumerate(shape["deltaPos"]) if d == {"x": 0, "y": 0, "z": 0})
    wx, wy = world(cell)
    end = shape["endPoints"][pivot]
    return pixels(wx - end[0] + off[0], wy - end[1] - radius(shape) - 0.5 + off[1])

slots = [pixels(field[0] + s[0], field[1] + s[1]) for s in layout["slots"]]
group_data = [{"index": 0, "id": big["id"], "colorType": 2}, {"index": 1, "id": single["id"], "colorType": 2}]
record = {"gridData": grid_data, "groupData": group_data, "curScore": 120, "continueCrush": -1, "gameProcess": 1}

con = sqlite3.connect(db)
con.execute("INSERT OR REPLACE INTO records (key, value) VALUES ('GameSaveData', ?)",
            (json.dumps(record, separators=(",", ":")),))
# A player past the tutorial, so that the game scene resumes the prepared game.
user = json.loads(con.execute("SELECT value FROM records WHERE key = 'UserGameData'").fetchone()[0])
user["tutorialStep"] = 4
con.execute("UPDATE records SET value = ? WHERE key = 'UserGameData'", (json.dumps(user, separators=(",", ":")),))
con.commit()
con.close()

a = pointer_for(big, anchor, (0.2, 0.16))
b = pointer_for(single, gap, (-0.18, 0.14))
with open(os.path.join(out, "input.txt"), "w") as f:
    f.write("# first piece onto free cells, held for the preview, then the single block into the row\n")
    f.write("0.30 down %d %d\n" % slots[0])
    for k in range(1, 11):
        x = slots[0][0] + (a[0] - slots[0][0]) * k / 10
        y = slots[0][1] + (a[1] - slots[0][1]) * k / 10
        f.write("%.2f move %d %d\n" % (0.30 + 0.03 * k, x, y))
    f.write("1.00 up %d %d\n" % a)
    f.write("1.40 down %d %d\n" % slots[1])
    f.write("1.45 move %d %d\n" % ((slots[1][0] + b[0]) // 2, (slots[1][1] + b[1]) // 2))
    f.write("1.50 move %d %d\n" % b)
    f.write("1.80 up %d %d\n" % b)
with open(os.path.join(out, "expect.txt"), "w") as f:
    n = len(row)
    first = 120 + len(big["deltaPos"])
    f.write("%d %d %d %d %s\n" % (first, len(big["deltaPos"]), first + n + 1, n + 1,
                                  ",".join(str(c["id"]) for c in row)))
PY

run "$@" --quit-after 2.6 --input-script "$out/input.txt" \
    --screenshot-at "0.80:$out/drag_preview.png" --screenshot-at "1.70:$out/lit_line.png" \
    --screenshot-at "1.95:$out/clearing.png" --screenshot-at "2.50:$out/after_clear.png"

read first first_gain final final_gain row_ids <"$out/expect.txt"
grep -q "score $first (+$first_gain)" "$out/run.log" ||
    { echo "no score line 'score $first (+$first_gain)' for the first drop" >&2; cat "$out/run.log" >&2; exit 1; }
grep -q "score $final (+$final_gain)" "$out/run.log" ||
    { echo "no score line 'score $final (+$final_gain)' for the clearing drop" >&2; cat "$out/run.log" >&2; exit 1; }
for shot in drag_preview lit_line clearing after_clear; do
    [ -s "$out/$shot.png" ] || { echo "screenshot $shot.png missing" >&2; exit 1; }
done

# The record saved at quit: the final score, and no block left in the cleared row.
python3 - "$data/save.db" "$final" "$row_ids" <<'PY' || exit 1
import json, sqlite3, sys
db, final, row_ids = sys.argv[1], int(sys.argv[2]), {int(i) for i in sys.argv[3].split(",")}
value = sqlite3.connect(db).execute("SELECT value FROM records WHERE key = 'GameSaveData'").fetchone()
if value is None:
    sys.exit("no GameSaveData record after the run")
record = json.loads(value[0])
if record.get("curScore") != final:
    sys.exit("saved score %s, expected %d" % (record.get("curScore"), final))
left = sorted(g["id"] for g in record.get("gridData", []) if g["id"] in row_ids)
if left:
    sys.exit("cells of the cleared row still hold blocks: %s" % left)
PY

# A crowded board at rest, for the looks of the piece statuses: one offered piece fits nowhere (greyed),
# one fits in exactly one place (marked, its target cells ringed), one fits in several.
marks="$out/marks"
mkdir -p "$marks"
data="$marks/data"
run --quit-after 0.1
python3 - "$assets" "$data/save.db" <<'PY' || exit 1
import glob, json, os, random, sqlite3, sys

assets, db = sys.argv[1:3]
layout = json.load(open(os.path.join(assets, "config", "BoardLayout.json")))
shapes = [json.load(open(p)) for p in sorted(glob.glob(os.path.join(assets, "config", "HexGroupConfig", "*.json")))]
cells = layout["cells"]
by_pos = {(c["pos"]["x"], c["pos"]["y"], c["pos"]["z"]): c["id"] for c in cells}

def fit_count(shape, filled):
    n = 0
    for c in cells:
        p = c["pos"]
        ids = [by_pos.get((p["x"] + d["x"], p["y"] + d["y"], p["z"] + d["z"])) for d in shape["deltaPos"]]
        n += all(i is not None and i not in filled for i in ids)
    return n

rng = random.Random(5)
for attempt in range(500):
    filled = {c["id"] for c in cells if rng.random() < 0.62}
    if any(all(i in filled for i in line) for line in layout["lines"]):
        continue  # a board at rest never shows a full line
    counts = {s["id"]: fit_count(s, filled) for s in shapes}
    none = [i for i, n in counts.items() if n == 0]
    once = [i for i, n in counts.items() if n == 1]
    many = [i for i, n in counts.items() if n >= 2]
    if none and once and many:
        break
else:
    sys.exit("no crowded board with a greyed, a marked and a free piece")
record = {"gridData": [{"id": i, "colorType": rng.randrange(5)} for i in sorted(filled)],
          "groupData": [{"index": 0, "id": none[-1], "colorType": 0}, {"index": 1, "id": once[0], "colorType": 3},
                        {"index": 2, "id": many[0], "colorType": 1}],
          "curScore": 480, "continueCrush": -1, "gameProcess": 1}
con = sqlite3.connect(db)
con.execute("INSERT OR REPLACE INTO records (key, value) VALUES ('GameSaveData', ?)",
            (json.dumps(record, separators=(",", ":")),))
con.commit()
PY
run --quit-after 0.9 --screenshot-at "0.82:$marks/statuses.png"
[ -s "$marks/statuses.png" ] || { echo "screenshot statuses.png missing" >&2; exit 1; }
exit 0
