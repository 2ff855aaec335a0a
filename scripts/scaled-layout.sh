#!/usr/bin/env bash
# The score server's scaled layout on loopback, with nginx in front: a Redis, FRONTS fronts and
# VERIFIERS verifiers, and nginx terminating TLS (a certificate made on the spot with openssl) and
# balancing over the fronts, which trust its X-Forwarded-For. Everything lives in a temporary folder
# and stops with the script.
#   scripts/scaled-layout.sh [BUILD_DIR]           start it and wait (Ctrl-C stops it)
#   scripts/scaled-layout.sh --check [BUILD_DIR]   start it, try a player, tickets and a board over
#                                                  HTTPS, and stop (exit 77 when nginx is missing)
# FRONTS (2), VERIFIERS (2) and TLS_PORT (a free one) may be set in the environment.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
build=${1:-build}
bin="$build/bin/hollowmere-scores"
fronts=${FRONTS:-2}
verifiers=${VERIFIERS:-2}

for program in nginx redis-server openssl curl; do
  if ! command -v "$program" >/dev/null && ! [ -x "/usr/sbin/$program" ]; then
    echo "scaled-layout: $program is not installed (scripts/install-deps.sh test)" >&2
    exit 77
  fi
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$bin" ] || { echo "scaled-layout: no $bin (build first)" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/hm-scaled-XXXXXX")
pids=()
cleanup() {
  [ -f "$dir/nginx.pid" ] && kill "$(cat "$dir/nginx.pid")" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A loopback port nothing listens on (there is a race with other programs, as with any such choice).
free_port() {
  local p
  for _ in $(seq 200); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  echo "scaled-layout: no free port" >&2
  exit 1
}

# Redis, persisting what it is told (the fronts warn otherwise).
redis_port=$(free_port)
mkdir -p "$dir/redis"
redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$dir/redis" --appendonly yes --appendfsync everysec \
  --save "" >"$dir/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break
  sleep 0.05
done
redis="127.0.0.1:$redis_port"

# The certificate, for 127.0.0.1 and localhost, valid for a day.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null

# The fronts, each on a port it picks, told to believe nginx's X-Forwarded-For; they share one ticket
# secret (made by the first), as fronts behind one name would.
upstreams=""
for i in $(seq "$fronts"); do
  "$bin" --role front --store redis --redis "$redis" --port 0 --trusted-proxy 127.0.0.1 \
    --ticket-secret "$dir/ticket-secret" >"$dir/front-$i.out" 2>"$dir/front-$i.log" &
  pids+=($!)
  port=""
  for _ in $(seq 200); do
    port=$(sed -n 's|.*"listening":"http://127.0.0.1:\([0-9]*\)".*|\1|p' "$dir/front-$i.out")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "scaled-layout: front $i did not start:" >&2; cat "$dir/front-$i.log" >&2; exit 1; }
  upstreams+="    server 127.0.0.1:$port;"$'\n'
done
for i in $(seq "$verifiers"); do
  "$bin" --role verifier --store redis --redis "$redis" --workers 1 >"$dir/verifier-$i.out" 2>"$dir/verifier-$i.log" &
  pids+=($!)
done

# nginx: TLS here, plain HTTP to the fronts over kept-alive connections. An address stays on one front
# (hash), so its rate limits and replay budgets, held in each front's memory, are one.
tls_port=${TLS_PORT:-$(free_port)}
mkdir -p "$dir/nginx-temp"
cat >"$dir/nginx.conf" <<EOF
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log warn;
events { worker_connections 1024; }
http {
  access_log $dir/nginx-access.log;
  client_body_temp_path $dir/nginx-temp/body;
  proxy_temp_path $dir/nginx-temp/proxy;
  fastcgi_temp_path $dir/nginx-temp/fastcgi;
  uwsgi_temp_path $dir/nginx-temp/uwsgi;
  scgi_temp_path $dir/nginx-temp/scgi;
  upstream fronts {
    hash \$remote_addr consistent;
$upstreams    keepalive 16;
  }
  server {
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $dir/cert.pem;
    ssl_certificate_key $dir/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    client_max_body_size 4m;
    location / {
      proxy_pass http://fronts;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      # The client's own header, if any, with the address nginx saw appended: the fronts take that last hop.
      proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
      proxy_set_header X-Forwarded-Proto https;
      proxy_read_timeout 30s;
    }
  }
}
EOF
"$nginx" -e "$dir/nginx-error.log" -p "$dir" -c "$dir/nginx.conf"
for _ in $(seq 100); do
  [ -f "$dir/nginx.pid" ] && break
  sleep 0.05
done
url="https://127.0.0.1:$tls_port"

if [ "$check" -eq 0 ]; then
  echo "scaled-layout: $url (certificate $dir/cert.pem), Redis $redis, $fronts fronts, $verifiers verifiers; Ctrl-C stops"
  while :; do sleep 3600; done
fi

# The check: over HTTPS only, through nginx to a front, and a ticket from the store.
c=(curl -sS --cacert "$dir/cert.pem" --max-time 20)
json=(-H 'Content-Type: application/json')
health=$("${c[@]}" -o /dev/null -w '%{http_code}' "$url/v1/health")
[ "$health" = 200 ] || { echo "scaled-layout: health answered $health" >&2; exit 1; }
signup=$("${c[@]}" "${json[@]}" -d '{"name":"Proxied"}' "$url/v1/players")
token=$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' <<<"$signup")
[ -n "$token" ] || { echo "scaled-layout: no token in $signup" >&2; exit 1; }
tickets=$("${c[@]}" "${json[@]}" -H "Authorization: Bearer $token" -d '{"mode":"classic","count":2}' "$url/v1/tickets")
grep -q '"seed"' <<<"$tickets" || { echo "scaled-layout: no tickets in $tickets" >&2; exit 1; }
# A run that is no recording is refused by the front itself, unreplayed, with its reason.
run=$("${c[@]}" "${json[@]}" -H "Authorization: Bearer $token" \
  -d '{"run_id":"proxied-run-000001","mode":"classic","claimed_score":0,"replay":"not a recording"}' "$url/v1/runs")
grep -q '"reason"' <<<"$run" || { echo "scaled-layout: a bad run answered $run" >&2; exit 1; }
board=$("${c[@]}" -o /dev/null -w '%{http_code}' "$url/v1/leaderboards/classic")
[ "$board" = 200 ] || { echo "scaled-layout: the board answered $board" >&2; exit 1; }
# Plain HTTP to the TLS port is no way in.
plain=$(curl -sS --max-time 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$tls_port/v1/health" || true)
[ "$plain" != 200 ] || { echo "scaled-layout: plain HTTP was answered" >&2; exit 1; }
# Every request reached a front through nginx, which the fronts saw as their trusted proxy.
grep -q '"POST /v1/tickets HTTP/1.1" 201' "$dir/nginx-access.log" || { echo "scaled-layout: nginx saw no ticket request" >&2; exit 1; }
echo "scaled-layout: ok over $url"
