-- An earlier release took EXECUTE on set_config from every login but its own, which broke other
-- programs and other logins' dumps: it is given back to PUBLIC, as the server ships it. A login
-- without the right to give it (the server refuses it outright where PUBLIC holds nothing left of
-- it) is only warned; the notice after the upgrade gives the administrator the GRANT to run.
DO $$ BEGIN
  IF NOT has_function_privilege('public', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE') THEN
    BEGIN
      GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;
    EXCEPTION WHEN insufficient_privilege THEN
      RAISE WARNING 'set_config not given back to PUBLIC: %', SQLERRM;
    END;
  END IF;
END $$;
