#!/usr/bin/env python3
"""The reference server's throughput and p99 in its deployments, measured in one run with one client.

Targets, each seeded with the same players (bound to WeChat, with bests of every board, a withdrawn
total and a known session):
  static    nginx answering every POST with a fixed body of the size of a rankGet page: the reference
  sqlite    one honeycomb-server on its SQLite file with in-memory boards (the embedded default)
  pg-1      one instance of a local cluster (scripts/cluster.sh): PostgreSQL and Redis, asked directly
  pg-1-lb   the same instance behind an nginx of its own, configured as the cluster's
  pg-N      the cluster's N instances behind its nginx, with N times the connections: each instance is
            loaded as the single ones are, so that the figure is what N instances can serve
  pg-N/c    the same with the single ones' connections (rankGet only): one client's load spread over N
Kinds: "rankGet" (the first page of 50 of a random board for a random player), "rankGet-cold" (a page
of 50 from a random place: hardly ever one the server holds written, so it is written for the request)
and "updatePlayerData" (a new weekly best for a random player, with its session: a durable write that
also moves it on the board). Both rankGet kinds are held against the static answer.

Each server instance runs on cores of its own, as on a machine of its own: with --instance-cores N
(default 2; 0 for none) every instance of the cluster and the SQLite server are pinned (taskset) to N
cores, disjoint for the cluster's instances (pg-1 is the first of them); wrk gets cores of its own (one
a thread) and nginx, Redis and PostgreSQL the cores left, so that "N instances against one" measures
scaling rather than how many idle cores one process can take or how the client and the balancer
share theirs. Pinned, the static reference is measured twice: on the balancer's cores, and as
"static-1" on the cores of instance 1 with one worker a core, the same hardware the single servers
get, which is what their rankGet is set against. Too few cores for disjoint sets: the bench says so
and pins nothing.

The client is wrk with bench/server/load.lua, the same settings for every target. Targets take turns
within each round, so that a busy moment of a shared machine falls on all of them; the table gives the
median over the rounds of requests per second and of wrk's p99.

    bench/server_bench.py [--build build] [--rounds 5] [--seconds 5] [--connections 64] [--threads 4]
                          [--players 100000] [--instances 3] [--instance-cores 2] [--no-cluster]
"""

import argparse
import csv
import hashlib
import json
import os
import random
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import time
import urllib.request

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UTC_OFFSET_MINUTES = 480  # the server's default time zone
# Uploaded bests move the boards, as verified ones would; wrk's connections all come from one address
# and stand for as many players, so the limit of connections per address does not apply to them.
CONFIG = {"rankUnverifiedScores": True, "connectionsPerAddress": 1_000_000}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def token(player):
    """A seeded player's session token: the id in 16 hex digits, four times (load.lua makes the same)."""
    return ("%016x" % player) * 4


def current_week(ms):
    day = (ms + UTC_OFFSET_MINUTES * 60_000) // 86_400_000
    return (day + 3) // 7


def player_rows(players):
    """The seeded players, the same for every store: (players, bindings, sessions) row lists."""
    rng = random.Random(42)
    now = int(time.time() * 1000)
    week = current_week(now)
    people, bindings, sessions = [], [], []
    for pid in range(1, players + 1):
        best = rng.randrange(200_000)
        open_id = "bench-%d" % pid
        people.append((pid, now, open_id, "玩家%d" % pid, "", best * 10, 1, 0, best,
                       best // 2 + rng.randrange(1000), week, rng.randrange(50) * 30))
        bindings.append((open_id, pid))
        sessions.append((pid, hashlib.sha256(token(pid).encode()).hexdigest(), now, now + 7 * 86_400_000))
    return people, bindings, sessions


PLAYER_COLUMNS = ("id, created_ms, openid, nickname, avatarurl, maxlevel, loginday, last_login_day, "
                  "best_score, weekly_best, weekly_week, totalpay")


def seed_sqlite(db_path, rows):
    people, bindings, sessions = rows
    db = sqlite3.connect(db_path)
    with db:
        db.executemany("INSERT INTO players (%s) VALUES (%s)" % (PLAYER_COLUMNS, ",".join("?" * 12)), people)
        db.executemany("INSERT INTO wx_bindings (openid, player_id) VALUES (?, ?)", bindings)
        db.executemany("INSERT INTO sessions (player_id, token_hash, issued_ms, expires_ms) VALUES (?, ?, ?, ?)",
                       sessions)
    db.close()


def seed_postgres(url, pgpass, folder, rows):
    names = ("players", "bindings", "sessions")
    for name, table in zip(names, rows):
        with open(os.path.join(folder, name + ".csv"), "w", newline="", encoding="utf-8") as f:
            csv.writer(f).writerows(table)
    script = f"""
\\set ON_ERROR_STOP on
BEGIN;
\\copy players ({PLAYER_COLUMNS}) FROM '{folder}/players.csv' WITH (FORMAT csv)
\\copy wx_bindings (openid, player_id) FROM '{folder}/bindings.csv' WITH (FORMAT csv)
\\copy sessions (player_id, token_hash, issued_ms, expires_ms) FROM '{folder}/sessions.csv' WITH (FORMAT csv)
SELECT setval(pg_get_serial_sequence('players', 'id'), (SELECT max(id) FROM players));
COMMIT;
ANALYZE;
"""
    env = dict(os.environ, PGPASSFILE=pgpass)
    subprocess.run(["psql", "-q", "-X", url], input=script, text=True, env=env, check=True,
                   stdout=subprocess.DEVNULL)


def post(url, body, session=None, timeout=5):
    request = urllib.request.Request(url + "/api", json.dumps(body).encode(), method="POST")
    if session:
        request.add_header("Authorization", "Bearer " + session)
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()


def wait_serving(log_path, port, process, seconds=120):
    end = time.time() + seconds
    needle = "serving http://127.0.0.1:%d/" % port
    while time.time() < end:
        if process.poll() is not None:
            raise RuntimeError("the server exited with %s; see %s" % (process.returncode, log_path))
        try:
            with open(log_path, encoding="utf-8", errors="replace") as f:
                if needle in f.read():
                    return
        except FileNotFoundError:
            pass
        time.sleep(0.1)
    raise RuntimeError("the server did not start; see " + log_path)


def core_list(cores):
    """Cores as taskset's list: 0,1,2."""
    return ",".join(str(c) for c in sorted(cores))


def plan_cores(instances, per_instance, client_threads):
    """(one core set per server instance, wrk's cores, the set of everything else), or None when there
    are too few cores for disjoint sets with at least two left over."""
    available = sorted(os.sched_getaffinity(0))
    if per_instance <= 0 or len(available) < instances * per_instance + client_threads + 2:
        return None
    sets = [available[i * per_instance:(i + 1) * per_instance] for i in range(instances)]
    taken = instances * per_instance
    return sets, available[taken:taken + client_threads], available[taken + client_threads:]


def pin(pid, cores):
    """Moves every thread of a running process onto `cores`."""
    subprocess.run(["taskset", "-a", "-c", "-p", core_list(cores), str(pid)], check=True,
                   stdout=subprocess.DEVNULL)


class SqliteServer:
    def __init__(self, server_bin, folder, config_path, cores=None):
        self.server_bin, self.folder, self.config = server_bin, folder, config_path
        self.cores = cores
        self.db = os.path.join(folder, "server.db")
        self.log = os.path.join(folder, "server.log")
        self.process = None
        self.url = None

    def start(self):
        port = free_port()
        with open(self.log, "a") as log:
            # Started on its cores, so that it sizes its event threads to them.
            command = (["taskset", "-c", core_list(self.cores)] if self.cores else []) + [
                self.server_bin, "--port", str(port), "--db", self.db, "--config", self.config]
            self.process = subprocess.Popen(command,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_serving(self.log, port, self.process)
        if self.cores:
            pin(self.process.pid, self.cores)
        self.url = "http://127.0.0.1:%d" % port

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process = None


class StaticNginx:
    """nginx answering every POST to /api with a file of one fixed body: serving without a server. With
    `upstream` (an instance's URL) it passes every request to that instance instead, as the cluster's
    balancer does: one instance behind a balancer."""

    def __init__(self, folder, body, workers, cores=None, upstream=None):
        self.folder, self.body, self.workers, self.cores = folder, body, workers, cores
        self.upstream = upstream
        self.process = None
        self.url = None

    def start(self):
        os.makedirs(os.path.join(self.folder, "tmp"), exist_ok=True)
        port = free_port()
        with open(os.path.join(self.folder, "answer.json"), "wb") as f:
            f.write(self.body)
        user = "user nobody nogroup;" if os.getuid() == 0 else ""
        tmp = os.path.join(self.folder, "tmp")
        if self.upstream:
            upstream = "upstream one {{ server {}; keepalive 64; keepalive_requests 1000000; }}".format(
                self.upstream.replace("http://", ""))
            location = """location / {
            proxy_pass http://one;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
        }"""
        else:
            upstream = ""
            location = f"""open_file_cache max=16 inactive=60s;
        open_file_cache_valid 60s;
        # The static handler refuses a POST (405); the error page, a GET of the file, answers it.
        location = /api {{
            error_page 405 =200 /answer.json;
            return 405;
        }}
        location = /answer.json {{
            internal;
            root {self.folder};
            default_type application/json;
        }}"""
        conf = f"""{user}
daemon off;
worker_processes {self.workers};
pid {self.folder}/nginx.pid;
error_log {self.folder}/error.log warn;
events {{ worker_connections 8192; }}
http {{
    access_log off;
    client_body_temp_path {tmp}/body;
    proxy_temp_path {tmp}/proxy;
    fastcgi_temp_path {tmp}/fastcgi;
    uwsgi_temp_path {tmp}/uwsgi;
    scgi_temp_path {tmp}/scgi;
    keepalive_timeout 10s;
    keepalive_requests 1000000;
    client_body_buffer_size 64k;
    {upstream}
    server {{
        listen 127.0.0.1:{port};
        {location}
    }}
}}
"""
        conf_path = os.path.join(self.folder, "nginx.conf")
        with open(conf_path, "w", encoding="utf-8") as f:
            f.write(conf)
        with open(os.path.join(self.folder, "stdout.log"), "a") as log:
            # Pinned from the start, so that the workers it forks stay on the same cores.
            command = (["taskset", "-c", core_list(self.cores)] if self.cores else []) + [
                "nginx", "-p", self.folder + "/", "-e", self.folder + "/error.log", "-c", conf_path]
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.url = "http://127.0.0.1:%d" % port
        for _ in range(100):
            try:
                answer = post(self.url, {"action": "rankGet"})
                if self.upstream or answer == self.body:
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("the static nginx did not answer; see %s/error.log" % self.folder)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process = None


class Cluster:
    def __init__(self, server_bin, folder, instances, config_path, workers):
        self.server_bin, self.folder, self.instances, self.config = server_bin, folder, instances, config_path
        self.env = dict(os.environ, HONEYCOMB_SERVER=server_bin, CLUSTER_NGINX_WORKERS=str(workers))
        self.url = None
        self.instance_urls = []

    def start(self):
        subprocess.run([os.path.join(REPO, "scripts/cluster.sh"), "start", self.folder, str(self.instances),
                        "--", "--config", self.config], env=self.env, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.folder, "cluster.url")) as f:
            self.url = f.read().strip()
        with open(os.path.join(self.folder, "instances")) as f:
            self.instance_urls = [line.strip() for line in f if line.strip()]

    def seed(self, rows):
        with open(os.path.join(self.folder, "pg.url")) as f:
            store = f.read().strip()
        with open(os.path.join(self.folder, "redis.url")) as f:
            boards = f.read().strip()
        pgpass = os.path.join(self.folder, "pgpass")
        seed_postgres(store, pgpass, self.folder, rows)
        # The boards in Redis are filled from the store, as after a flush.
        subprocess.run([self.server_bin, "--store", store, "--boards", boards, "--config", self.config,
                        "--rebuild-boards"], env=dict(os.environ, PGPASSFILE=pgpass), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pin_instances(self, core_sets):
        """Pins instance i (pg-1 is the first) to core_sets[i - 1]."""
        for i, cores in enumerate(core_sets, start=1):
            with open(os.path.join(self.folder, "server-%d.pid" % i)) as f:
                pin(int(f.read().strip()), cores)

    def stop(self):
        subprocess.run([os.path.join(REPO, "scripts/cluster.sh"), "stop", self.folder], env=self.env,
                       check=False)


def run_wrk(url, kind, args, cores=None, connections=None):
    command = (["taskset", "-c", core_list(cores)] if cores else []) + ["wrk", "-t", str(args.threads), "-c", str(connections or args.connections), "-d", "%gs" % args.seconds,
               "--timeout", "10s", "-s", os.path.join(REPO, "bench/server/load.lua"), url + "/api", "--",
               kind, str(args.players)]
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    for line in done.stdout.splitlines():
        if line.startswith("RESULT "):
            result = json.loads(line[len("RESULT "):])
            result["rate"] = result["requests"] / result["seconds"]
            if result["bad"] or result["errors"]:
                sys.stderr.write("%s %s: %d answers not ec 0, %d socket errors %s\n" % (
                    url, kind, result["bad"], result["errors"], done.stderr.strip()))
            return result
    raise RuntimeError("wrk printed no result: " + done.stdout + done.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--connections", type=int, default=64)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--players", type=int, default=100_000)
    parser.add_argument("--instances", type=int, default=3)
    parser.add_argument("--nginx-workers", type=int, default=4)
    parser.add_argument("--instance-cores", type=int, default=2,
                        help="cores of each server instance, disjoint; 0: no pinning")
    parser.add_argument("--no-cluster", action="store_true", help="only the static reference and SQLite")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    server_bin = os.path.join(build, "bin", "honeycomb-server")
    if not os.access(server_bin, os.X_OK):
        sys.exit("server_bench: no %s; build it first" % server_bin)
    for tool in ("wrk", "nginx") + (() if args.no_cluster else ("psql",)):
        if shutil.which(tool) is None:
            sys.exit("server_bench: %s is not installed (scripts/setup.sh installs it)" % tool)
    work = os.path.join(build, "bench-server")
    shutil.rmtree(work, ignore_errors=True)
    for sub in ("sqlite", "static", "cluster"):
        os.makedirs(os.path.join(work, sub))
    config_path = os.path.join(work, "config.json")
    with open(config_path, "w") as f:
        json.dump(CONFIG, f)

    plan = plan_cores(args.instances, args.instance_cores, args.threads)
    if plan:
        instance_cores, client_cores, rest = plan
        # Everything else this script starts (nginx, Redis, PostgreSQL) stays on the cores left; the
        # servers move to their own once they serve.
        os.sched_setaffinity(0, rest)
        print("cores: instance %s, the SQLite server and static-1 those of instance 1; wrk %s; nginx, Redis "
              "and PostgreSQL %s" % (
                  ", instance ".join("%d %s" % (i, core_list(c)) for i, c in enumerate(instance_cores, start=1)),
                  core_list(client_cores), core_list(rest)))
    else:
        instance_cores = client_cores = None
        if args.instance_cores > 0:
            print("cores: %d available, too few for %d disjoint sets of %d and two left over; nothing pinned" % (
                len(os.sched_getaffinity(0)), args.instances, args.instance_cores))
    started = time.time()
    rows = player_rows(args.players)
    sqlite_server = SqliteServer(server_bin, os.path.join(work, "sqlite"), config_path,
                                 instance_cores[0] if instance_cores else None)
    static = static_one = balanced_one = cluster = None
    try:
        # The server makes its tables on a new file; the players go in while it is stopped (it keeps
        # the file to itself while it runs).
        sqlite_server.start()
        sqlite_server.stop()
        seed_sqlite(sqlite_server.db, rows)
        sqlite_server.start()
        targets = [("sqlite", sqlite_server.url)]
        if not args.no_cluster:
            # The instances start before they are pinned, so they are told how many cores they get.
            cluster_config = config_path
            if instance_cores:
                cluster_config = os.path.join(work, "cluster-config.json")
                with open(cluster_config, "w") as f:
                    # Over Redis the server runs 8 event threads a core (a page waits for Redis on one).
                    json.dump(dict(CONFIG, eventThreads=args.instance_cores * 8), f)
            cluster = Cluster(server_bin, os.path.join(work, "cluster"), args.instances, cluster_config,
                              args.nginx_workers)
            cluster.start()
            if instance_cores:
                cluster.pin_instances(instance_cores)
            cluster.seed(rows)
            # The first instance also behind a balancer of its own, like the cluster's: N instances
            # against one with the balancer's cost on both sides.
            balanced_one = StaticNginx(os.path.join(work, "pg-1-lb"), b"", args.nginx_workers,
                                       upstream=cluster.instance_urls[0])
            balanced_one.start()
            many = "pg-%d" % args.instances
            targets += [("pg-1", cluster.instance_urls[0]), ("pg-1-lb", balanced_one.url),
                        (many, cluster.url), (many + "/c", cluster.url)]
        print("seeded %d players into every store and started the targets in %.1f s" % (
            args.players, time.time() - started))

        # The reference answers what a rankGet page answers, byte for byte in size: a real page.
        sample = post(sqlite_server.url, {"action": "rankGet", "rankName": "weeklyBestScore", "playerid": 1,
                                          "beginIndex": 1, "length": 50, "info": '["nickname","avatarurl"]'})
        static = StaticNginx(os.path.join(work, "static"), sample, args.nginx_workers)
        static.start()
        targets.insert(0, ("static", static.url))
        if instance_cores:
            static_one = StaticNginx(os.path.join(work, "static-1"), sample, len(instance_cores[0]),
                                     instance_cores[0])
            static_one.start()
            targets.insert(1, ("static-1", static_one.url))

        kinds = [("rankGet", "page"), ("rankGet-cold", "page-cold"), ("updatePlayerData", "update")]
        results = {}
        print("wrk: %d threads, %d connections, %g s a run, %d rounds; a rankGet page answer is %d bytes; "
              "%d cores, load average %.1f" % (args.threads, args.connections, args.seconds, args.rounds,
                                               len(sample), os.cpu_count(), os.getloadavg()[0]))
        for round_number in range(1, args.rounds + 1):
            for name, url in targets:
                for label, kind in kinds:
                    if (name.startswith("static") or name == "pg-1-lb" or name.endswith("/c")) and kind != "page":
                        continue
                    if kind == "page-cold" and name not in ("sqlite", "pg-1"):
                        continue
                    scaled = name == "pg-%d" % args.instances
                    r = run_wrk(url, kind, args, client_cores, args.connections * args.instances if scaled else None)
                    results.setdefault((name, label), []).append(r)
                    print("  round %d  %-8s %-17s %9.0f req/s  p99 %7.2f ms" % (
                        round_number, name, label, r["rate"], r["p99_us"] / 1000), flush=True)

        def median(name, label, key):
            return statistics.median(r[key] for r in results[(name, label)])

        print("\nmedians of %d rounds (load average %.1f at the end)" % (args.rounds, os.getloadavg()[0]))
        print("| target | request | req/s | p99 | answers not ec 0 |")
        print("|---|---|---|---|---|")
        for (name, label), runs in results.items():
            print("| %s | %s | %.0f | %.2f ms | %d |" % (
                name, label, median(name, label, "rate"), median(name, label, "p99_us") / 1000,
                sum(r["bad"] + r["errors"] for r in runs)))
        # The single servers against a static answer from the same cores when pinned.
        reference = median("static-1" if static_one else "static", "rankGet", "rate")
        print("\nrankGet against nginx's static answer%s: sqlite %.2fx (a page not held %.2fx)" % (
            " on the same cores (static-1)" if static_one else "",
            median("sqlite", "rankGet", "rate") / reference, median("sqlite", "rankGet-cold", "rate") / reference),
            end="")
        if not args.no_cluster:
            one = median("pg-1", "rankGet", "rate")
            many = median("pg-%d" % args.instances, "rankGet", "rate")
            balanced = median("pg-1-lb", "rankGet", "rate")
            spread = median("pg-%d/c" % args.instances, "rankGet", "rate")
            print(", pg-1 %.2fx (a page not held %.2fx), pg-%d %.2fx; %d instances serve %.2fx the reads of one (%.2fx of one behind "
                  "a balancer; %.2fx with %d connections in all)" % (
                      one / reference, median("pg-1", "rankGet-cold", "rate") / reference, args.instances,
                      many / reference, args.instances, many / one,
                      many / balanced, spread / one, args.connections), end="")
        print()
        reference_p99 = median("static-1" if static_one else "static", "rankGet", "p99_us")
        print("rankGet p99 against the static answer's (%.2f ms): sqlite %.1fx%s" % (
            reference_p99 / 1000, median("sqlite", "rankGet", "p99_us") / reference_p99,
            "" if args.no_cluster else ", pg-1 %.1fx" % (median("pg-1", "rankGet", "p99_us") / reference_p99)))
    finally:
        for reference_server in (static, static_one, balanced_one):
            if reference_server:
                reference_server.stop()
        sqlite_server.stop()
        if cluster:
            cluster.stop()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
