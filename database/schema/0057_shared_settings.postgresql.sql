-- An earlier release took EXECUTE on set_config from every login but its own, which broke other
-- programs and other logins' dumps: it is given back to PUBLIC, as the server ships it. A login
-- without the right to give it is only warned; an administrator then runs the GRANT by hand.
DO $$ BEGIN
  IF NOT has_function_privilege('public', 'pg_catalog.set_config(text, text, boolean)', 'EXECUTE') THEN
    GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO PUBLIC;
  END IF;
END $$;
