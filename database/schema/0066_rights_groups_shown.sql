-- Every module group whose menu an operator can reach is shown in the rights editor; the front
-- desk, finance, order-report, customer-relations and web-shop groups were shipped hidden. The
-- rows come with the upgrade's system data; the version rises so that existing sets take them.
SELECT 1;
