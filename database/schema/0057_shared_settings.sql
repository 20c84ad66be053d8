-- The server's set_config is everyone's again (an earlier release took it from every login but its
-- own). The embedded engine has nothing of the kind.
SELECT 1;
