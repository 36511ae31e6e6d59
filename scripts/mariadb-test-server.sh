# Sourced by ./run-tests: a throwaway MariaDB server for the test suite. It has its own data
# directory in a temporary folder, listens on a free loopback port only, and is never a system
# service. qm_start_test_server exports QM_TEST_MYSQL_*; qm_stop_test_server ends it.

QM_DB_BASE=""
QM_DB_PID=""
# A loopback port nothing listens on, outside the range the kernel hands out by itself.
qm_free_port() {
  local port tries
  for tries in $(seq 1 200); do
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}


qm_start_test_server() {
  QM_DB_BASE=$(mktemp -d "${TMPDIR:-/tmp}/qm-mariadb.XXXXXX")
  local data="$QM_DB_BASE/data" sock="$QM_DB_BASE/mysqld.sock" port
  port=$(qm_free_port)
  mkdir -p "$data"
  local user_opt=()
  [ "$(id -u)" = 0 ] && user_opt=(--user=root)
  if ! mariadb-install-db --no-defaults "${user_opt[@]}" --datadir="$data" \
      --auth-root-authentication-method=normal --skip-test-db >"$QM_DB_BASE/install-db.log" 2>&1; then
    cat "$QM_DB_BASE/install-db.log" >&2
    return 1
  fi
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$data" --socket="$sock" \
    --pid-file="$QM_DB_BASE/mysqld.pid" --port="$port" --bind-address=127.0.0.1 \
    --skip-name-resolve --log-error="$QM_DB_BASE/mysqld.err" --innodb-buffer-pool-size=256M \
    --innodb-flush-log-at-trx-commit=2 --max-connections=200 \
    </dev/null >/dev/null 2>&1 &
  QM_DB_PID=$!
  local i
  for i in $(seq 1 3000); do
    if mariadb-admin --no-defaults --socket="$sock" -uroot --connect-timeout=1 ping >/dev/null 2>&1; then break; fi
    if ! kill -0 "$QM_DB_PID" 2>/dev/null; then
      qm_log "MariaDB test server died:"
      cat "$QM_DB_BASE/mysqld.err" >&2
      return 1
    fi
    sleep 0.02
  done
  local password
  password="qm-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
  mariadb --no-defaults --socket="$sock" -uroot <<SQL || return 1
CREATE USER 'qm'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'qm'@'127.0.0.1';
FLUSH PRIVILEGES;
SQL
  export QM_TEST_MYSQL_HOST=127.0.0.1 QM_TEST_MYSQL_PORT=$port QM_TEST_MYSQL_USER=qm
  export QM_TEST_MYSQL_PASSWORD=$password QM_TEST_MYSQL_SOCKET=$sock QM_TEST_REQUIRE_MYSQL=1
  qm_log "MariaDB test server on 127.0.0.1:$port"
}

qm_stop_test_server() {
  if [ -n "$QM_DB_PID" ] && kill -0 "$QM_DB_PID" 2>/dev/null; then
    mariadb-admin --no-defaults --socket="$QM_DB_BASE/mysqld.sock" -uroot shutdown >/dev/null 2>&1 ||
      kill "$QM_DB_PID" 2>/dev/null
    wait "$QM_DB_PID" 2>/dev/null
  fi
  [ -n "$QM_DB_BASE" ] && rm -rf "$QM_DB_BASE"
  QM_DB_PID=""
  QM_DB_BASE=""
}
