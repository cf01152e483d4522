#!/usr/bin/env python3
"""Three server instances behind nginx on one PostgreSQL and one Redis (scripts/cluster.sh), raced.

What must happen once happens once whichever instance serves it, nothing acknowledged is lost when an
instance dies, and the boards read alike everywhere and survive a flush of Redis:
- 200 identical withdrawals (one player, tier and session) at once, spread over nginx and each instance,
  pay once; the records, the balance and the payment provider's ledger agree. Players racing for one
  tier's day budget get no more than it holds.
- The week settles once when all instances see the new week at the same moment (their clocks are
  moved there together); 200 racing claims of the first place's reward pay once.
- Pages and own positions of every board are the same from every instance and keep equal values in
  player id order; after Redis FLUSHALL and --rebuild-boards they are the same as before.
- kill -9 of an instance during a burst of writes loses no write that was answered ec 0, nginx keeps
  serving, and the orders the dead instance left are paid by the others.
- stop leaves no process of the cluster behind, nor does a start that fails half way.
Money is read from PostgreSQL with psql and from the provider's ledger with sqlite3.

usage: cluster_test.py --server BIN --dir DIR
"""

import argparse
import datetime
import hashlib
import hmac
import http.client
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.parse

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
ZONE = datetime.timezone(datetime.timedelta(hours=8))  # the server's default time zone
PACKAGE = "com.orvo.honeycomb"
# A withdrawal tier per race: one that pays once per player, one whose day budget holds three
# withdrawals, one without limits for the burst. Payouts go at once; the provider never refuses. Every
# player comes through nginx, one address for the instances: its new players are not limited. Bindings
# carry the simulated WeChat's proof under the configured key.
WECHAT_KEY = "cluster-test-wechat-key"
CONFIG = {
    "rankUnverifiedScores": True,
    "wechatProofKey": WECHAT_KEY,
    "newAccountsPerAddressHour": 0,
    "newAccountsPerAddressDay": 0,
    "firstGameGift": 1_000_000,
    "firstWithdrawalHoldSeconds": 0,
    "payoutDelayMs": 0,
    "tiers": [
        {"id": 1, "cash": 30, "logindaylimit": 1, "countlimit": 1},
        {"id": 2, "cash": 50, "logindaylimit": 1, "countlimit": 5, "dailyamountlimit": 150},
        {"id": 3, "cash": 1, "logindaylimit": 1, "countlimit": 100000},
    ],
    "weekRankBrackets": [
        {"startIndex": 1, "cash": 2000, "title": "冠军"},
        {"startIndex": 2, "endIndex": 3, "cash": 500, "title": "第2-3名"},
    ],
}
BOARDS = ("bestScore", "weeklyBestScore", "totalPay")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Target:
    """One HTTP entry of the cluster: nginx or an instance."""

    def __init__(self, name, url):
        self.name = name
        parts = urllib.parse.urlsplit(url)
        self.host, self.port = parts.hostname, parts.port

    def connect(self, timeout=30):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        connection.connect()
        return connection

    def call(self, body, session=None, connection=None):
        own = connection is None
        connection = connection or self.connect()
        try:
            headers = {"Content-Type": "application/json"}
            if session:
                headers["Authorization"] = "Bearer " + session
            connection.request("POST", "/api", json.dumps(body), headers)
            answer = connection.getresponse()
            data = answer.read()
            if answer.status != 200:
                raise OSError("%s answered HTTP %d: %r" % (self.name, answer.status, data[:200]))
            return json.loads(data)
        finally:
            if own:
                connection.close()


class Cluster:
    def __init__(self, server, folder):
        self.server, self.folder = server, folder
        self.config = os.path.join(folder, "config.json")
        self.env = dict(os.environ, HONEYCOMB_SERVER=server)
        self.script = os.path.join(REPO, "scripts", "cluster.sh")

    def start(self, count):
        with open(self.config, "w") as f:
            json.dump(CONFIG, f)
        subprocess.run([self.script, "start", self.folder, str(count), "--", "--config", self.config],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)
        self.read_urls()

    def read_urls(self):
        with open(os.path.join(self.folder, "cluster.url")) as f:
            self.nginx = Target("nginx", f.read().strip())
        with open(os.path.join(self.folder, "instances")) as f:
            urls = [line.strip() for line in f if line.strip()]
        self.instances = [Target("instance %d" % (i + 1), url) for i, url in enumerate(urls)]
        with open(os.path.join(self.folder, "pg.url")) as f:
            self.store = f.read().strip()
        with open(os.path.join(self.folder, "redis.url")) as f:
            self.boards = f.read().strip()

    def restart(self, *flags):
        """Every instance again on its port: with the configuration and FLAGS, or as it ran."""
        extra = ["--", "--config", self.config, *flags] if flags else []
        subprocess.run([self.script, "restart", self.folder, *extra], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        self.read_urls()

    def stop(self):
        subprocess.run([self.script, "stop", self.folder], env=self.env, check=False)

    def targets(self):
        return [self.nginx] + self.instances

    def pid(self, instance):
        with open(os.path.join(self.folder, "server-%d.pid" % instance)) as f:
            return int(f.read())

    def sql(self, query):
        """Rows of a query on the cluster's PostgreSQL, each a tuple of texts."""
        done = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                               self.store, "-c", query], env=dict(os.environ, PGPASSFILE=self.pgpass()),
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure("psql failed on %r: %s" % (query, done.stderr.strip()))
        return [tuple(line.split("\t")) for line in done.stdout.splitlines() if line]

    def value(self, query):
        rows = self.sql(query)
        check(len(rows) == 1 and len(rows[0]) == 1, "%r gave %r, not one value" % (query, rows))
        return rows[0][0]

    def pgpass(self):
        return os.path.join(self.folder, "pgpass")

    def ledger(self, query, *args):
        db = sqlite3.connect(os.path.join(self.folder, "payments.db"), timeout=10)
        try:
            return db.execute(query, args).fetchall()
        finally:
            db.close()

    def flags(self):
        with open(os.path.join(self.folder, "server-flags")) as f:
            return [line.rstrip("\n") for line in f if line.strip()]


class Player:
    def __init__(self, target, open_id=None, cash=None):
        answer = target.call({"action": "login", "playerid": 0, "version": 1, "channel": "cluster-test"})
        check(answer["ec"] == 0 and answer.get("session"), "login failed: %r" % answer)
        self.id, self.session, self.open_id = answer["playerid"], answer["session"], None
        if open_id:
            self.open_id = "%s-%d" % (open_id, self.id)
            proof = hmac.new(WECHAT_KEY.encode(), self.open_id.encode(), hashlib.sha256).hexdigest()
            bound = target.call({"action": "bindWxOpenid", "playerid": self.id, "openid": self.open_id,
                                 "wxcode": proof},
                                self.session)
            check(bound["ec"] == 0, "binding failed: %r" % bound)
        if cash is not None:
            self.update(target, info={"totalcash": cash})

    def update(self, target, info=None, rank=None):
        # The server reads "info" when a request has both: plain and rank values go one at a time.
        for key, values in (("info", info), ("rankInfo", rank)):
            if values is not None:
                body = {"action": "updatePlayerData", "playerid": self.id, key: json.dumps(values)}
                answer = target.call(body, self.session)
                check(answer["ec"] == 0, "update failed: %r" % answer)

    def withdrawal(self, degree):
        return {"action": "withdraw", "playerid": self.id, "type": "cash", "openid": self.open_id,
                "packagename": PACKAGE, "degree": degree}


def race(jobs):
    """Runs every (target, body, session) at the same moment, each on a connection opened beforehand;
    returns the answers in order (an exception where a request failed)."""
    answers = [None] * len(jobs)
    connections = [target.connect() for target, _, _ in jobs]
    barrier = threading.Barrier(len(jobs))

    def run(i):
        target, body, session = jobs[i]
        barrier.wait()
        try:
            answers[i] = target.call(body, session, connections[i])
        except Exception as error:  # noqa: BLE001 - kept as the answer
            answers[i] = error

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for c in connections:
        c.close()
    return answers


def spread(cluster, count, body, session):
    targets = cluster.targets()
    return race([(targets[i % len(targets)], body, session) for i in range(count)])


def wait_for(what, condition, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return
        time.sleep(0.2)
    raise Failure("waited %d s for %s" % (seconds, what))


def test_withdrawals_race(cluster, state):
    nginx = cluster.nginx
    player = Player(nginx, open_id="race", cash=5000)
    answers = spread(cluster, 200, player.withdrawal(1), player.session)
    errors = [a for a in answers if not isinstance(a, dict)]
    check(not errors, "racing withdrawals failed: %r" % errors[:3])
    accepted = [a for a in answers if a["ec"] == 0 and a["status"] == 0]
    refused = [a for a in answers if a["ec"] == 0 and a["status"] == -1]
    check(len(accepted) == 1, "%d of 200 racing withdrawals accepted: %r" % (len(accepted), accepted[:3]))
    check(len(refused) == 199, "answers other than 'count used up': %r" % [
        a for a in answers if a not in accepted and a not in refused][:3])
    order = int(accepted[0]["orderid"])
    rows = cluster.sql("SELECT orderid, degree, cash FROM withdrawals WHERE player_id = %d" % player.id)
    check(rows == [(str(order), "1", "30")], "withdrawal records: %r" % rows)
    balance = cluster.sql("SELECT totalcash, totalpay FROM players WHERE id = %d" % player.id)
    check(balance == [("4970", "30")], "balance and withdrawn total: %r" % balance)
    wait_for("the withdrawal's payout", lambda: cluster.value(
        "SELECT status FROM withdrawals WHERE orderid = %d" % order) == "4", 30)
    paid = cluster.ledger("SELECT order_key, openid, cash, paid FROM payments WHERE openid = ?", player.open_id)
    check(len(paid) == 1 and paid[0][0].startswith("cash-%d-" % order) and paid[0][1:] == (player.open_id, 30, 1),
          "the provider's ledger: %r" % paid)

    # Players racing for one tier's day budget (three withdrawals' worth) get three between them.
    racers = [Player(nginx, open_id="budget", cash=500) for _ in range(20)]
    targets = cluster.targets()
    answers = race([(targets[i % len(targets)], p.withdrawal(2), p.session) for i, p in enumerate(racers)])
    check(all(isinstance(a, dict) and a["ec"] == 0 for a in answers), "budget race failed: %r" % answers[:3])
    statuses = sorted(a["status"] for a in answers)
    check(statuses == [-6] * 17 + [0] * 3, "day budget race: statuses %r" % statuses)
    ids = ",".join(str(p.id) for p in racers)
    total = cluster.value("SELECT coalesce(sum(cash), 0) FROM withdrawals WHERE degree = 2 AND status != 5 "
                          "AND player_id IN (%s)" % ids)
    check(total == "150", "tier 2 paid %s fen against a day budget of 150" % total)
    print("withdrawals: 1 of 200 identical racing withdrawals paid, once in the ledger; "
          "3 of 20 players within the day budget")


def next_monday():
    """The next week boundary (Monday 00:00 in the server's zone) as a Unix time."""
    now = datetime.datetime.now(ZONE)
    monday = (now + datetime.timedelta(days=7 - now.weekday())).replace(hour=0, minute=0, second=0,
                                                                          microsecond=0)
    return int(monday.timestamp())


def server_week(unix_seconds):
    day = (unix_seconds + 8 * 3600) // 86400
    return (day + 3) // 7


def test_week_settles_once(cluster, state):
    # Every instance's clock is moved to a few seconds before the end of the week, by one offset from
    # the machine's clock: they reach the new week at the same moment.
    lead = 12
    boundary = int(time.time()) + lead
    monday = next_monday()
    offset = monday - boundary
    cluster.restart("--clock-offset", str(offset))
    week = server_week(monday - 1)
    nginx = cluster.nginx
    # The week's top three, far above anyone else, and two more below them.
    scores = [9_000_000, 8_000_000, 8_000_000, 7_000_000, 6_000_000]
    players = [Player(nginx, open_id="week") for _ in scores]
    for player, score in zip(players, scores):
        player.update(nginx, rank={"weeklyBestScore": score})
    spare = boundary - time.time()
    check(spare > 1, "the set-up of the week took too long (%.1f s left)" % spare)
    settled = cluster.value("SELECT count(*) FROM weeks_settled")
    check(settled == "0", "a week was settled before its end: %s" % settled)

    # Everyone looks at the weekly board just after the boundary, at once, on every instance.
    jobs = [(target, {"action": "rankGet", "rankName": "weeklyBestScore", "playerid": players[0].id,
                      "beginIndex": 1, "length": 10, "info": "[]"}, None)
            for target in cluster.targets() for _ in range(8)]
    connections_ready = time.time()
    time.sleep(max(0.0, boundary + 0.3 - connections_ready))
    answers = race(jobs)
    check(all(isinstance(a, dict) and a["ec"] == 0 for a in answers), "first looks at the new week: %r" % [
        a for a in answers if not (isinstance(a, dict) and a["ec"] == 0)][:3])
    rows = cluster.sql("SELECT week FROM weeks_settled")
    check(rows == [(str(week),)], "weeks settled: %r (week %d expected once)" % (rows, week))
    rewards = cluster.sql("SELECT rank_index, player_id, cash FROM week_rewards WHERE week = %d "
                          "ORDER BY rank_index" % week)
    expected = [("1", str(players[0].id), "2000"), ("2", str(players[1].id), "500"),
                ("3", str(players[2].id), "500")]
    check(rewards == expected, "rewards of the week: %r, expected %r" % (rewards, expected))
    print("week %d: settled once by %d simultaneous first looks, one reward per place (set up with %.1f s "
          "to spare)" % (week, len(jobs), spare))
    state["winner"], state["week"] = players[0], week


def test_weekly_claims_race(cluster, state):
    winner, week = state["winner"], state["week"]
    nginx = cluster.nginx
    listed = nginx.call({"action": "getWeekRankCanWithdrawData", "playerid": winner.id}, winner.session)
    check(listed["ec"] == 0 and len(listed["data"]) == 1, "the winner's rewards: %r" % listed)
    reward = listed["data"][0]
    claim = {"action": "weekRankWithdraw", "playerid": winner.id, "openid": winner.open_id,
             "packagename": PACKAGE, "rankName": "weeklyBestScore", "rankIndex": reward["rankIndex"],
             "recordDate": reward["recordDate"]}
    answers = spread(cluster, 200, claim, winner.session)
    errors = [a for a in answers if not isinstance(a, dict)]
    check(not errors, "racing claims failed: %r" % errors[:3])
    codes = sorted(a["ec"] for a in answers)
    check(codes == [-6] * 199 + [0], "racing claims answered %r" % sorted(set(codes)))
    reward_id = cluster.value("SELECT id FROM week_rewards WHERE player_id = %d AND week = %d" % (winner.id, week))
    payments = cluster.sql("SELECT orderid FROM week_withdrawals WHERE reward_id = %s AND status != 5" % reward_id)
    check(len(payments) == 1, "payments of the reward: %r" % payments)
    order = int(payments[0][0])
    totals = cluster.sql("SELECT totalpay, weekly_paid FROM players WHERE id = %d" % winner.id)
    check(totals == [("2000", "2000")], "withdrawn and weekly totals: %r" % totals)
    wait_for("the reward's payout", lambda: cluster.value(
        "SELECT status FROM week_withdrawals WHERE orderid = %d" % order) == "4", 30)
    paid = cluster.ledger("SELECT order_key, cash, paid FROM payments WHERE openid = ?", winner.open_id)
    check(len(paid) == 1 and paid[0][0].startswith("week-%d-" % order) and paid[0][1:] == (2000, 1),
          "the provider's ledger: %r" % paid)
    print("weekly reward: 1 of 200 racing claims paid, once in the ledger")


def first_difference(answers, expected):
    """The first (answer, expected) pair that differs, or None when the lists are equal."""
    if len(answers) != len(expected):
        return ("%d answers" % len(answers), "%d expected" % len(expected))
    return next(((a, b) for a, b in zip(answers, expected) if a != b), None)


def board_answers(cluster, players):
    """Every board's first page, a middle page and the given players' own entries, from every target."""
    requests = []
    for board in BOARDS:
        requests.append({"action": "rankGet", "rankName": board, "playerid": players[0].id, "beginIndex": 1,
                         "length": 100, "info": '["nickname","avatarurl"]'})
        requests.append({"action": "rankGet", "rankName": board, "playerid": players[1].id, "beginIndex": 3, "info": "[]",
                         "length": 4})
        for p in players:
            requests.append({"action": "rankGet", "rankName": board, "playerid": p.id, "info": "[]"})
    seen = {}
    for target in cluster.targets():
        connection = target.connect()
        seen[target.name] = [target.call(r, connection=connection) for r in requests]
        connection.close()
    return seen


def test_boards_agree(cluster, state):
    nginx = cluster.nginx
    # Ties: equal values must come in player id order, the lower id first, whoever answers.
    values = [700, 500, 500, 500, 300, 300, 100]
    players = [Player(nginx, open_id="board") for _ in values]
    targets = cluster.targets()
    for i, (player, value) in enumerate(zip(players, values)):
        player.update(targets[i % len(targets)], info={"nickname": "棋手%d" % i},
                      rank={"bestScore": 10_000_000 + value, "weeklyBestScore": 10_000_000 + value})
    seen = board_answers(cluster, players)
    first = seen["nginx"]
    for name, answers in seen.items():
        difference = first_difference(answers, first)
        check(difference is None, "%s answers the boards differently from nginx: %r" % (name, difference))
    check(all(a["ec"] == 0 for a in first), "board reads failed: %r" % [a for a in first if a["ec"] != 0][:2])
    expected = [p.id for _, p in sorted(zip(values, players), key=lambda vp: (-vp[0], vp[1].id))]
    for board in ("bestScore", "weeklyBestScore"):
        page = first[BOARDS.index(board) * (2 + len(players))]["data"]
        ids = [e["playerid"] for e in page[:len(players)]]
        check(ids == expected, "%s leads with %r, expected %r" % (board, ids, expected))
        check([e["rankIndex"] for e in page] == list(range(1, len(page) + 1)), "%s positions" % board)
        mine = first[BOARDS.index(board) * (2 + len(players)) + 2:(BOARDS.index(board) + 1) * (2 + len(players))]
        for p, entry in zip(players, mine):
            check(entry["mine"]["rankIndex"] == expected.index(p.id) + 1, "%s own entry of %d: %r" % (
                board, p.id, entry["mine"]))
    print("boards: pages and own entries agree over %d targets, ties by lower player id" % len(seen))
    state["players"], state["boards"] = players, seen


def test_boards_rebuild(cluster, state):
    players, before = state["players"], state["boards"]
    done = subprocess.run(["redis-cli", "-u", cluster.boards, "FLUSHALL"], capture_output=True, text=True)
    check(done.returncode == 0 and done.stdout.strip() == "OK", "FLUSHALL: %s %s" % (done.stdout, done.stderr))
    rebuild = subprocess.run([cluster.server, "--store", cluster.store, "--boards", cluster.boards, *cluster.flags(),
                              "--rebuild-boards"], env=dict(os.environ, PGPASSFILE=cluster.pgpass()),
                             capture_output=True, text=True, timeout=120)
    check(rebuild.returncode == 0, "--rebuild-boards exited %d: %s" % (rebuild.returncode, rebuild.stderr[-500:]))
    # An instance that noticed the flush answers -4 until it has seen the boards filled again.
    probe = {"action": "rankGet", "rankName": "bestScore", "playerid": players[0].id, "info": "[]"}
    wait_for("every instance to read the rebuilt boards",
             lambda: all(t.call(probe)["ec"] == 0 for t in cluster.targets()), 30)
    after = board_answers(cluster, players)
    for name in before:
        difference = first_difference(after[name], before[name])
        check(difference is None, "%s reads other boards after the rebuild: %r" % (name, difference))
    # A write after the rebuild moves the player alike everywhere: last place to first.
    last = players[-1]
    last.update(cluster.instances[0], rank={"bestScore": 20_000_000})
    for target in cluster.targets():
        mine = target.call({"action": "rankGet", "rankName": "bestScore", "playerid": last.id, "info": "[]"})["mine"]
        check(mine["rankIndex"] == 1 and mine["value"] == 20_000_000, "%s after a write: %r" % (target.name, mine))
    print("boards: the same after FLUSHALL and --rebuild-boards, and writes move them after it")


def test_kill_during_writes(cluster, state):
    nginx = cluster.nginx
    targets = cluster.targets()
    writers = 16
    players = [Player(nginx, open_id="burst", cash=100_000) for _ in range(writers)]
    acked_level = [0] * writers
    acked_orders = [[] for _ in range(writers)]
    after_kill = {"nginx_ok": 0, "nginx_failed": []}
    killed_at = [None]
    stop = threading.Event()

    wrong = []  # answers other than ec 0: a live instance must not refuse these writes

    def write(i):
        player, target = players[i], targets[i % len(targets)]
        level = 0
        while not stop.is_set():
            level += 1
            started = time.time()
            late = target is nginx and killed_at[0] is not None and started > killed_at[0] + 0.5
            try:
                connection = target.connect(timeout=10)
                try:
                    body = {"action": "updatePlayerData", "playerid": player.id,
                            "info": json.dumps({"maxlevel": level})}
                    answer = target.call(body, player.session, connection)
                    if answer["ec"] != 0:
                        wrong.append((target.name, answer))
                        continue
                    acked_level[i] = level
                    answer = target.call(player.withdrawal(3), player.session, connection)
                    if answer["ec"] != 0 or answer["status"] != 0:
                        wrong.append((target.name, answer))
                        continue
                    acked_orders[i].append(int(answer["orderid"]))
                finally:
                    connection.close()
                if late:
                    after_kill["nginx_ok"] += 1
            except (OSError, http.client.HTTPException) as error:  # unanswered: not acknowledged
                if late:
                    after_kill["nginx_failed"].append(repr(error))
                time.sleep(0.02)

    threads = [threading.Thread(target=write, args=(i,)) for i in range(writers)]
    for t in threads:
        t.start()
    time.sleep(1.5)
    victim = cluster.pid(2)
    os.kill(victim, 9)
    killed_at[0] = time.time()
    time.sleep(2.5)
    stop.set()
    for t in threads:
        t.join()

    check(not wrong, "writes refused during the burst: %r" % wrong[:3])
    check(sum(acked_level) > 0 and sum(map(len, acked_orders)) > 0, "the burst wrote nothing")
    check(not after_kill["nginx_failed"], "nginx failed requests after the kill: %r" % after_kill["nginx_failed"][:3])
    check(after_kill["nginx_ok"] > 0, "nginx served nothing after the kill")
    for player, level, orders in zip(players, acked_level, acked_orders):
        stored = int(cluster.value("SELECT maxlevel FROM players WHERE id = %d" % player.id))
        check(stored >= level, "player %d: level %d acknowledged, %d stored" % (player.id, level, stored))
        rows = {int(r[0]) for r in cluster.sql("SELECT orderid FROM withdrawals WHERE player_id = %d" % player.id)}
        missing = set(orders) - rows
        check(not missing, "player %d: acknowledged withdrawals %r not stored" % (player.id, sorted(missing)))
        # Every stored withdrawal took its fen from the balance, acknowledged or not.
        balance = cluster.sql("SELECT totalcash, totalpay FROM players WHERE id = %d" % player.id)
        check(balance == [(str(100_000 - len(rows)), str(len(rows)))], "player %d: %d withdrawals, values %r" % (
            player.id, len(rows), balance))
    ids = ",".join(str(p.id) for p in players)
    # The dead instance is started again, as its supervisor would; every order it left in review or
    # paying is paid, once (by it or by the others once its claim's lease has run out).
    cluster.restart()
    wait_for("the burst's payouts", lambda: cluster.value(
        "SELECT count(*) FROM withdrawals WHERE status != 4 AND player_id IN (%s)" % ids) == "0", 90)
    stored = int(cluster.value("SELECT count(*) FROM withdrawals WHERE player_id IN (%s)" % ids))
    keys = cluster.ledger("SELECT count(*) FROM payments WHERE openid LIKE 'burst-%'")[0][0]
    check(keys == stored, "%d withdrawals stored, %d paid by the provider" % (stored, keys))
    print("kill -9: %d acknowledged levels and %d acknowledged withdrawals all stored; %d requests through "
          "nginx after the kill, none failed; every order paid once" % (
              writers, sum(map(len, acked_orders)), after_kill["nginx_ok"]))


def cluster_pids(folder):
    """The pids the cluster's pid files name: nginx, the instances, Redis and PostgreSQL's postmaster."""
    pids = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".pid"):
                try:
                    with open(os.path.join(root, name)) as f:
                        pids.append(int(f.readline().strip()))
                except (OSError, ValueError):
                    pass
    return pids


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "(gone)"


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def test_failed_start_leaves_nothing(server, folder):
    """A start whose instances cannot start stops the services it had started."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    done = subprocess.run([os.path.join(REPO, "scripts", "cluster.sh"), "start", folder, "2"],
                          env=dict(os.environ, HONEYCOMB_SERVER="/bin/false"), capture_output=True, text=True)
    check(done.returncode != 0, "a cluster without a working server started")
    for _ in range(50):
        left = [p for p in processes_in(folder) if alive(p[0])]
        if not left:
            break
        time.sleep(0.1)
    check(not left, "a failed start left %r" % left)
    # pg-local.sh deletes pg.home only once its PostgreSQL has stopped, with the private folder it names.
    check(not os.path.exists(os.path.join(folder, "pg.home")), "a failed start left PostgreSQL's folder")
    check(not os.path.exists(os.path.join(folder, "cluster.url")), "a failed start wrote cluster.url")
    print("a start that fails half way leaves nothing running")


def ancestors():
    """This process and those it runs under (they name the folder in their command lines too)."""
    found, pid = set(), os.getpid()
    while pid > 1:
        found.add(pid)
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().split(") ")[-1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    return found


def processes_in(folder):
    """Processes whose command line names the folder or PostgreSQL's private folder (the services and
    instances of the cluster)."""
    found = []
    mine = ancestors()
    names = [folder]
    try:
        with open(os.path.join(folder, "pg.home")) as f:
            names.append(f.read().strip())
    except OSError:
        pass
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) in mine:
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if any(name and name in line for name in names):
            found.append((int(pid), line))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    for tool in ("psql", "redis-cli", "nginx", "redis-server"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            print("cluster_test: %s is not installed (scripts/setup.sh installs it)" % tool, file=sys.stderr)
            return 1
    folder = os.path.abspath(args.dir)
    cluster = Cluster(os.path.abspath(args.server), folder)
    cluster.stop()  # what a run that was killed left behind
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    code = 0
    pids = []
    try:
        state = {}
        began = time.time()
        cluster.start(3)
        print("started 3 instances behind nginx in %.1f s" % (time.time() - began))
        for step in (test_withdrawals_race, test_week_settles_once, test_weekly_claims_race, test_boards_agree,
                     test_boards_rebuild, test_kill_during_writes):
            began = time.time()
            step(cluster, state)
            print("  (%.1f s)" % (time.time() - began), flush=True)
    except Exception as error:  # noqa: BLE001 - any failure is reported with the logs, then cleaned up
        print("cluster_test: FAILED: %s: %s" % (type(error).__name__, error), file=sys.stderr)
        for name in sorted(os.listdir(folder)):
            if name.endswith(".log"):
                with open(os.path.join(folder, name), errors="replace") as f:
                    lines = f.readlines()
                print("== %s (last lines)\n%s" % (name, "".join(lines[-15:])), file=sys.stderr)
        code = 1
    finally:
        pids = cluster_pids(folder)
        cluster.stop()
    # A process may take a moment to be gone after its pid file (PostgreSQL removes its own first).
    for _ in range(100):
        left = [p for p in pids if alive(p)] + [p for p, _ in processes_in(folder) if alive(p)]
        if not left:
            break
        time.sleep(0.1)
    if left:
        print("cluster_test: FAILED: processes left after stop: %r" % [(p, command_line(p)) for p in left],
              file=sys.stderr)
        code = 1
    if code == 0:
        try:
            test_failed_start_leaves_nothing(cluster.server, folder + "-failed")
        except Failure as error:
            print("cluster_test: FAILED: %s" % error, file=sys.stderr)
            code = 1
    if code == 0:
        print("cluster_test: passed")
    return code


if __name__ == "__main__":
    sys.exit(main())
