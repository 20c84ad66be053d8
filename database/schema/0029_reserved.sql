-- Reserved for a document family built alongside; its own migration takes this number.
SELECT 1;
