-- Functions the portable dialect relies on and the guarded reads' bounded versions of the
-- server's functions, created once per server database under a lock (registerFunctions).
-- %1: the version (kFunctionsVersion, raised when this file changes); %2: the largest cap on a
-- value's characters. The bounded functions are those pgfunctions.tsv marks "bounded".
CREATE SCHEMA IF NOT EXISTS msdb;
CREATE OR REPLACE FUNCTION public.getdate() RETURNS timestamp LANGUAGE sql VOLATILE AS $$ SELECT date_trunc('second', clock_timestamp())::timestamp $$;
CREATE OR REPLACE FUNCTION public.daydiff(a timestamp, b timestamp) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT (b::date - a::date) $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$' THEN 1 ELSE 0 END $$;
CREATE OR REPLACE FUNCTION public.isnumeric(v double precision) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v IS NULL THEN 0 ELSE 1 END $$;
CREATE OR REPLACE FUNCTION public.round(v double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT round(v::numeric, n)::double precision $$;
-- GridRound: the arithmetic of the program's RoundToScale, step for step in doubles (no numeric),
-- so C++ and both engines give the same double; adding 0 turns -0 into 0. A figure of 2^50 or
-- more (or not finite) is out of range before it is scaled: the server refuses a product that
-- overflows, where C++ gets an infinity and leaves the figure as it is.
CREATE OR REPLACE FUNCTION public.gridround(v double precision, n integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN NOT abs(v) < 1125899906842624::float8 THEN v WHEN NOT abs(v * 10::float8 ^ n) < 1125899906842624::float8 THEN v ELSE (trunc(CASE WHEN abs(v * 10::float8 ^ n) < 17592186044416::float8 THEN (v * 10::float8 ^ n) * 1.0000000000000009::float8 ELSE v * 10::float8 ^ n END + CASE WHEN v * 10::float8 ^ n < 0::float8 THEN -0.5::float8 ELSE 0.5::float8 END) + 0::float8) / 10::float8 ^ n END $$;
DO $$ BEGIN
  -- Pinyin order for Chinese texts: ICU's Chinese collation; a server built without ICU falls
  -- back to the system's zh_CN locale, else to plain order, so the SQL runs everywhere.
  IF NOT EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'pinyin' AND collnamespace = 'public'::regnamespace) THEN
    BEGIN
      CREATE COLLATION public.pinyin (provider = icu, locale = 'zh-u-co-pinyin');
    EXCEPTION WHEN OTHERS THEN
      BEGIN
        CREATE COLLATION public.pinyin (provider = libc, locale = 'zh_CN.utf8');
      EXCEPTION WHEN OTHERS THEN
        CREATE COLLATION public.pinyin FROM "C";
      END;
    END;
  END IF;
END $$;
-- Guarded reads: bounded versions of the server's functions whose work grows with the product of
-- two inputs' sizes in a loop that never looks for a cancel (a set of characters, a text searched
-- for, two arrays), first in the reader's search path. A call over the bound is refused; every
-- call first looks for a cancel (repeat does), so calls one after another in a row stop too.
CREATE SCHEMA IF NOT EXISTS tavro_guard;
-- The database's own schema, holding only wrappers of the server's functions (which every login
-- may call): every set's reader must find it, and the login that sets up a reader may not own it.
GRANT USAGE ON SCHEMA tavro_guard TO PUBLIC;
CREATE OR REPLACE FUNCTION tavro_guard.over_limit(fn text, cost bigint) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '54000', MESSAGE = '查询中的' || fn || '要处理的数据过多，已停止！';
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.checked(v anyelement, cost bigint, fn text) RETURNS anyelement LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN pg_catalog.repeat('', 1 + (cost IS NULL)::int) = '' AND COALESCE(cost, 0) <= 20000000 THEN v
   WHEN tavro_guard.over_limit(fn, cost) IS NULL THEN NULL END $$;
-- A text a guarded read builds, refused past the read's cap on a value's characters (set for each
-- read, at most %2): a value of hundreds of megabytes makes every step over it (upper, a
-- comparison, a cast) one the server does not stop for a cancel. The value is named once, so that
-- the call is inlined whatever it holds: the server's own length check (an implicit cast to
-- varchar) refuses it ("value too long", 22001, which the program words). Each call looks for a
-- cancel first: repeat does, once per call.
CREATE OR REPLACE FUNCTION tavro_guard.sized(v text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT pg_catalog."varchar"(CAST(v AS pg_catalog."varchar"),
     pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer + 4, false)::text $$;
-- Bytes aggregated (string_agg of bytea, which a guarded read's text hands to sized whatever it
-- aggregates): refused past the same cap, as a text is.
CREATE OR REPLACE FUNCTION tavro_guard.too_long() RETURNS bytea LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '22001', MESSAGE = 'value too long';
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.sized(v bytea) RETURNS bytea LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN v IS NULL OR pg_catalog.octet_length(v)
     <= pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer THEN v
   ELSE tavro_guard.too_long() END $$;
-- Arrays, json and jsonb (aggregated, or joined before they are built, from their inputs'
-- sizes): refused past the same cap, in bytes as held, each call looking for a cancel first.
CREATE OR REPLACE FUNCTION tavro_guard.fits(v anyelement, bytes bigint) RETURNS anyelement LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT CASE WHEN COALESCE(bytes, 0) <= pg_catalog.repeat(COALESCE(NULLIF(pg_catalog.current_setting('tavro.value_limit', true), ''), '%2'), 1)::integer THEN v
   WHEN tavro_guard.too_long() IS NULL THEN NULL END $$;
-- A value's size as every step over it sees it: a stored value compressed counts as what it holds,
-- not as the fraction of it on disk (an array made of it holds it uncompressed).
DO $$ BEGIN
  IF to_regprocedure('pg_catalog.pg_column_compression("any")') IS NOT NULL THEN
    CREATE OR REPLACE FUNCTION tavro_guard.held(v anyelement) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
    $f$ SELECT CASE WHEN pg_catalog.pg_column_compression(v) IS NULL THEN pg_catalog.pg_column_size(v)::bigint
       ELSE pg_catalog.pg_column_size(ARRAY[v])::bigint END $f$;
  ELSE
    CREATE OR REPLACE FUNCTION tavro_guard.held(v anyelement) RETURNS bigint LANGUAGE sql STABLE PARALLEL SAFE AS
    $f$ SELECT pg_catalog.pg_column_size(ARRAY[v])::bigint $f$;
  END IF;
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.sized(v anyelement) RETURNS anyelement LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, tavro_guard.held(v)) $$;
-- A value about to be written out as a text (a cast, a join with a text, concat), refused before
-- its text is made when that text could pass the cap: an array's NULLs take a bit each and are
-- written as five characters, a number of four bytes as up to eleven, an element's quotes are
-- escaped; a record's quotes are doubled at each record around it, as deep as the read's text
-- nests them (depth, from the text). A text is its own text.
CREATE OR REPLACE FUNCTION tavro_guard.shown(v text, depth integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION tavro_guard.shown(v anynonarray, depth integer) RETURNS anynonarray LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, tavro_guard.held(v)
     * CASE WHEN pg_catalog.pg_typeof(v) = 'record'::regtype THEN 1::bigint << LEAST(GREATEST(depth, 2), 24) ELSE 4 END) $$;
CREATE OR REPLACE FUNCTION tavro_guard.shown(v anyarray, depth integer) RETURNS anyarray LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.fits(v, (2 * tavro_guard.held(v) + 12 * pg_catalog.cardinality(v))
     * CASE WHEN pg_catalog.pg_typeof(v) = 'record[]'::regtype THEN 1::bigint << LEAST(GREATEST(depth, 2), 24) ELSE 1 END) $$;
-- What builds a text longer than its inputs: joined, repeated, replaced.
CREATE OR REPLACE FUNCTION tavro_guard.textcat(a text, b text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.textcat(a, b)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.textanycat(a text, b anynonarray) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.textanycat(a, tavro_guard.shown(b, 24))) $$;
CREATE OR REPLACE FUNCTION tavro_guard.anytextcat(a anynonarray, b text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.anytextcat(tavro_guard.shown(a, 24), b)) $$;
-- Repeated in each row, never worked out while the text is planned: a planned value is copied
-- whole at each step of planning, none of which looks for a cancel.
CREATE OR REPLACE FUNCTION tavro_guard.repeat(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.repeat(s, CASE WHEN pg_catalog.pg_backend_pid() IS NULL THEN NULL ELSE n END)) $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '||' AND oprnamespace = 'tavro_guard'::regnamespace) THEN
    CREATE OPERATOR tavro_guard.|| (LEFTARG = text, RIGHTARG = text, FUNCTION = tavro_guard.textcat);
    CREATE OPERATOR tavro_guard.|| (LEFTARG = text, RIGHTARG = anynonarray, FUNCTION = tavro_guard.textanycat);
    CREATE OPERATOR tavro_guard.|| (LEFTARG = anynonarray, RIGHTARG = text, FUNCTION = tavro_guard.anytextcat);
  END IF;
END $$;
CREATE OR REPLACE FUNCTION tavro_guard.btrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.btrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'btrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.ltrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.ltrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'ltrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rtrim(s text, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.rtrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'rtrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.btrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.btrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'btrim'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.translate(s text, f text, t text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.translate(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(f) + pg_catalog.octet_length(t)), 'translate'), f, t)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.strpos(s text, x text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.strpos(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'strpos'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard."position"(s text, x text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog."position"(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'position'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.replace(s text, f text, t text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.replace(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(f), 'replace'), f, t)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.split_part(s text, x text, n integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.split_part(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'split_part'), x, n) $$;
CREATE OR REPLACE FUNCTION tavro_guard.string_to_array(s text, x text) RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.string_to_array(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), 'string_to_array'), x) $$;
CREATE OR REPLACE FUNCTION tavro_guard.string_to_array(s text, x text, n text) RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.string_to_array(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(x) + pg_catalog.octet_length(n)), 'string_to_array'), x, n) $$;
-- Padding to a length builds the whole text in one loop.
CREATE OR REPLACE FUNCTION tavro_guard.lpad(s text, n integer, x text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.lpad(tavro_guard.checked(s, n::bigint * 4, 'lpad'), n, x)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rpad(s text, n integer, x text) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.rpad(tavro_guard.checked(s, n::bigint * 4, 'rpad'), n, x)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.lpad(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.lpad(tavro_guard.checked(s, n::bigint * 4, 'lpad'), n)) $$;
CREATE OR REPLACE FUNCTION tavro_guard.rpad(s text, n integer) RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS
$$ SELECT tavro_guard.sized(pg_catalog.rpad(tavro_guard.checked(s, n::bigint * 4, 'rpad'), n)) $$;
-- Arrays overlapping or containing one another: every element against every other.
CREATE OR REPLACE FUNCTION tavro_guard.arrayoverlap(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arrayoverlap(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '&&'), b) $$;
CREATE OR REPLACE FUNCTION tavro_guard.arraycontains(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arraycontains(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '@>'), b) $$;
CREATE OR REPLACE FUNCTION tavro_guard.arraycontained(a anyarray, b anyarray) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$$ SELECT pg_catalog.arraycontained(tavro_guard.checked(a, pg_catalog.cardinality(a)::bigint * pg_catalog.cardinality(b), '<@'), b) $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '&&' AND oprnamespace = 'tavro_guard'::regnamespace) THEN
    CREATE OPERATOR tavro_guard.&& (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arrayoverlap);
    CREATE OPERATOR tavro_guard.@> (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arraycontains);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = anyarray, RIGHTARG = anyarray, FUNCTION = tavro_guard.arraycontained);
  END IF;
  -- From version 14 on: trims of bytes at one end, and texts split into rows.
  IF to_regprocedure('pg_catalog.ltrim(bytea, bytea)') IS NOT NULL THEN
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.ltrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.ltrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''ltrim''), x)');
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.rtrim(s bytea, x bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.rtrim(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''rtrim''), x)');
  END IF;
  IF to_regprocedure('pg_catalog.string_to_table(text, text)') IS NOT NULL THEN
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.string_to_table(s text, x text) RETURNS SETOF text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.string_to_table(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * pg_catalog.octet_length(x), ''string_to_table''), x)');
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.string_to_table(s text, x text, n text) RETURNS SETOF text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.string_to_table(tavro_guard.checked(s, pg_catalog.octet_length(s)::bigint * (pg_catalog.octet_length(x) + pg_catalog.octet_length(n)), ''string_to_table''), x, n)');
  END IF;
END $$;
-- Functions that go through a large input, or through every pair of two inputs' parts, in one
-- loop that looks for no cancel: refused over the same bound, each looking for a cancel first.
-- Made after the server's own, argument for argument, so that every form a version has is bounded.
DO $$
DECLARE
  f record;
  args text;
  pass text;
BEGIN
  FOR f IN
    SELECT p.oid, p.proname, p.provolatile, c.cost, pg_get_function_result(p.oid) AS result
    FROM pg_proc p JOIN (VALUES
      ('encode', 'pg_catalog.octet_length(a1)::bigint'), ('decode', 'pg_catalog.octet_length(a1)::bigint'),
      ('regexp_replace', 'pg_catalog.octet_length(a1)::bigint'), ('regexp_matches', 'pg_catalog.octet_length(a1)::bigint'),
      ('regexp_split_to_table', 'pg_catalog.octet_length(a1)::bigint'), ('regexp_split_to_array', 'pg_catalog.octet_length(a1)::bigint'),
      ('array_to_string', 'pg_catalog.cardinality(a1)::bigint * (1 + COALESCE(pg_catalog.octet_length(a2), 0))'),
      -- elements made, each as large as the one given (in eighths of bytes)
      ('array_fill', '(SELECT COALESCE(pg_catalog.round(pg_catalog.exp(pg_catalog.sum(pg_catalog.ln(GREATEST(d, 1))))), 1)::bigint FROM pg_catalog.unnest(a2) d) * (1 + tavro_guard.held(a1) / 8)'),
      ('array_replace', 'pg_catalog.cardinality(a1)::bigint * (1 + tavro_guard.held(a3) / 8)'),
      -- elements against elements, about one in 16 bytes of each
      ('jsonb_contains', '(tavro_guard.held(a1) / 16 + 1) * (tavro_guard.held(a2) / 16 + 1)'),
      ('jsonb_contained', '(tavro_guard.held(a1) / 16 + 1) * (tavro_guard.held(a2) / 16 + 1)'),
      -- points against points, about ten simple steps a pair
      ('poly_contain', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_contained', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_overlap', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_same', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('poly_distance', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('path_inter', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10'),
      ('path_distance', 'pg_catalog.npoints(a1)::bigint * pg_catalog.npoints(a2) * 10')
    ) AS c(name, cost) ON p.proname = c.name
    WHERE p.pronamespace = 'pg_catalog'::regnamespace AND p.prokind = 'f'
      AND (p.proname NOT IN ('encode', 'decode') OR p.proargtypes[0] IN ('bytea'::regtype, 'text'::regtype))
      AND (p.proname NOT LIKE 'poly%' OR p.proargtypes[1] = 'polygon'::regtype)
      AND (p.proname NOT LIKE 'path%' OR p.proargtypes[1] = 'path'::regtype)
  LOOP
    SELECT string_agg('a' || a.i || ' ' || format_type(a.t, NULL), ', ' ORDER BY a.i),
           string_agg(CASE WHEN a.i = 1 THEN 'tavro_guard.checked(a1, ' || f.cost || ', ' || quote_literal(f.proname) || ')' ELSE 'a' || a.i END, ', ' ORDER BY a.i)
      INTO args, pass
      FROM unnest((SELECT proargtypes::oid[] FROM pg_proc WHERE oid = f.oid)) WITH ORDINALITY AS a(t, i);
    -- a text they build is held to the cap on a value's size too
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.' || quote_ident(f.proname) || '(' || args || ') RETURNS ' || f.result
      || ' LANGUAGE sql ' || CASE WHEN f.provolatile = 'i' AND f.result <> 'text' AND f.cost NOT LIKE '%held%' THEN 'IMMUTABLE' ELSE 'STABLE' END || ' PARALLEL SAFE AS '
      || quote_literal(CASE WHEN f.result = 'text' THEN 'SELECT tavro_guard.sized(pg_catalog.' || quote_ident(f.proname) || '(' || pass || '))'
                       ELSE 'SELECT pg_catalog.' || quote_ident(f.proname) || '(' || pass || ')' END);
  END LOOP;
  IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '@>' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = 'jsonb'::regtype) THEN
    CREATE OPERATOR tavro_guard.@> (LEFTARG = jsonb, RIGHTARG = jsonb, FUNCTION = tavro_guard.jsonb_contains);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = jsonb, RIGHTARG = jsonb, FUNCTION = tavro_guard.jsonb_contained);
    CREATE OPERATOR tavro_guard.@> (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_contain);
    CREATE OPERATOR tavro_guard.<@ (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_contained);
    CREATE OPERATOR tavro_guard.&& (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_overlap);
    CREATE OPERATOR tavro_guard.~= (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_same);
    CREATE OPERATOR tavro_guard.<-> (LEFTARG = path, RIGHTARG = path, FUNCTION = tavro_guard.path_distance);
  END IF;
  IF to_regprocedure('tavro_guard.poly_distance(polygon, polygon)') IS NOT NULL
     AND NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '<->' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = 'polygon'::regtype) THEN
    CREATE OPERATOR tavro_guard.<-> (LEFTARG = polygon, RIGHTARG = polygon, FUNCTION = tavro_guard.poly_distance);
  END IF;
END $$;
-- Bytes, arrays, jsonb, text search vectors and bit strings joined, after the server's own
-- operators, argument for argument.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT o.oprleft::regtype AS l, o.oprright::regtype AS r, c.name, c.bytes, pg_get_function_result(o.oprcode) AS result
    FROM pg_operator o JOIN (VALUES
      ('byteacat', 'pg_catalog.octet_length(a)::bigint + pg_catalog.octet_length(b)'),
      ('array_cat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('array_append', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('array_prepend', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('jsonb_concat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('tsvector_concat', 'tavro_guard.held(a) + tavro_guard.held(b)'),
      ('bitcat', 'tavro_guard.held(a) + tavro_guard.held(b)')
    ) AS c(name, bytes) ON o.oprcode::text = c.name
    WHERE o.oprname = '||' AND o.oprnamespace = 'pg_catalog'::regnamespace
  LOOP
    EXECUTE 'CREATE OR REPLACE FUNCTION tavro_guard.' || f.name || '(a ' || f.l || ', b ' || f.r || ') RETURNS ' || f.result
      || ' LANGUAGE sql STABLE PARALLEL SAFE AS '
      || quote_literal('SELECT pg_catalog.' || f.name || '(tavro_guard.fits(a, ' || f.bytes || '), b)');
    IF NOT EXISTS (SELECT 1 FROM pg_operator WHERE oprname = '||' AND oprnamespace = 'tavro_guard'::regnamespace AND oprleft = f.l AND oprright = f.r) THEN
      EXECUTE 'CREATE OPERATOR tavro_guard.|| (LEFTARG = ' || f.l || ', RIGHTARG = ' || f.r || ', FUNCTION = tavro_guard.' || f.name || ')';
    END IF;
  END LOOP;
END $$;
-- A guarded read's size limit, named in every read: a read never runs while this schema is missing.
CREATE OR REPLACE FUNCTION tavro_guard.row_limit(bytes bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT bytes $$;
CREATE OR REPLACE FUNCTION public.tavro_functions_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT %1 $$;
