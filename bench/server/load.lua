-- wrk script of the server benchmark (bench/server_bench.py): builds each request of one kind for a
-- random seeded player, with that player's session, and counts answers that are not "ec" 0.
--   wrk ... -s load.lua URL -- KIND PLAYERS
-- KIND: "page" (rankGet, the first page of 50 of a random board), "page-cold" (a page of 50 from a
-- random place of a random board: hardly ever one the server holds written) or "update"
-- (updatePlayerData with a new weekly best, a durable write that also moves the player on the weekly
-- board).
-- A seeded player's session token is its id as 16 hex digits, four times (see server_bench.py).

local threads = {}
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("number", counter)
  table.insert(threads, thread)
end

local kind, players, score
local boards = { "weeklyBestScore", "bestScore", "totalPay" }
bad = 0

function init(args)
  kind = args[1] or "page"
  players = tonumber(args[2] or "100000")
  math.randomseed(number * 7919 + os.time())
  -- Each thread raises its own range of scores, so every write is a new best.
  score = 1000000 + number * 100000000
end

local function token(id)
  local part = string.format("%016x", id)
  return part .. part .. part .. part
end

function request()
  local id = math.random(1, players)
  local body
  if kind == "update" then
    score = score + 1
    body = '{"action":"updatePlayerData","playerid":' .. id ..
      ',"rankInfo":"{\\"weeklyBestScore\\":' .. score .. '}"}'
  else
    local begin = 1
    if kind == "page-cold" then begin = math.random(1, math.max(1, players - 50)) end
    body = '{"action":"rankGet","rankName":"' .. boards[math.random(1, 3)] .. '","playerid":' .. id ..
      ',"beginIndex":' .. begin .. ',"length":50,"info":"[\\"nickname\\",\\"avatarurl\\"]"}'
  end
  return wrk.format("POST", "/api", {
    ["Content-Type"] = "application/json",
    ["Authorization"] = "Bearer " .. token(id),
  }, body)
end

function response(status, headers, body)
  if status ~= 200 or string.sub(body, 1, 7) ~= '{"ec":0' then
    bad = bad + 1
    if bad == 1 then io.stderr:write("first bad answer: " .. status .. " " .. string.sub(body, 1, 200) .. "\n") end
  end
end

function done(summary, latency, requests)
  local wrong = 0
  for _, thread in ipairs(threads) do wrong = wrong + thread:get("bad") end
  local e = summary.errors
  io.write(string.format(
    'RESULT {"requests":%d,"seconds":%.3f,"p50_us":%d,"p99_us":%d,"max_us":%d,"bad":%d,"errors":%d}\n',
    summary.requests, summary.duration / 1e6, latency:percentile(50), latency:percentile(99), latency.max,
    wrong, e.connect + e.read + e.write + e.status + e.timeout))
end
